#include <gtest/gtest.h>

#include <string>

#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "frame/ZVString.h"
#include "support/TestNames.h"

namespace {

std::string U8(const std::u16string& s) { return zv::ToUtf8(s); }

struct DefaultCase {
    const char16_t* type;
    long length;
    const char16_t* input;
    bool isNull;
    const char16_t* text;  // stored text when not NULL
};

class SetDefaultText : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(SetDefaultText, Normalises) {
    const DefaultCase& c = GetParam();
    CZVMSSQLAzureFieldInfo f;
    f.SetSQLType(c.type);
    f.SetSQLLength(c.length);
    f.SetDefault(std::u16string(c.input), u"");
    CZVVariant* value = f.GetDefault();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->IsNull() != 0, c.isNull) << U8(c.input);
    EXPECT_EQ(value->GetType(), f.GetDataType()) << U8(c.input);
    if (!c.isNull) {
        EXPECT_EQ(U8(value->GetStringValue()), U8(c.text)) << U8(c.input);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FromOtherSystems, SetDefaultText,
    ::testing::Values(
        // SQL Server catalog forms.
        DefaultCase{u"INT", 0, u"((0))", false, u"0"},
        DefaultCase{u"INT", 0, u"((42))", false, u"42"},
        DefaultCase{u"DATETIME", 0, u"(getdate())", false, u"getdate()"},
        DefaultCase{u"DATETIME", 0, u"(GETDATE())", false, u"GETDATE()"},
        DefaultCase{u"NVARCHAR", 50, u"(N'O''Neil')", false, u"O'Neil"},
        DefaultCase{u"NVARCHAR", 50, u"('')", false, u""},
        DefaultCase{u"NVARCHAR", 50, u"(N'a(b)')", false, u"a(b)"},
        DefaultCase{u"NVARCHAR", 50, u"('NULL')", false, u"NULL"},
        // MySQL and other systems.
        DefaultCase{u"DATETIME", 0, u"CURRENT_TIMESTAMP", false, u"getdate()"},
        DefaultCase{u"DATETIME", 0, u"current_timestamp", false, u"getdate()"},
        DefaultCase{u"DATETIME2", 0, u"(sysdatetime())", false, u"sysdatetime()"},
        DefaultCase{u"DATETIME", 0, u"(getutcdate())", false, u"getutcdate()"},
        DefaultCase{u"UNIQUEIDENTIFIER", 0, u"(newid())", false, u"newid()"},
        DefaultCase{u"DATETIME", 0, u"0000-00-00 00:00:00", false, u"1753-01-01 00:00:00"},
        DefaultCase{u"DATE", 0, u"0000-00-00", false, u"1753-01-01 00:00:00"},
        DefaultCase{u"TIME", 0, u"00:00:00", false, u"1753-01-01 00:00:00"},
        DefaultCase{u"DATETIME", 0, u"1500-06-01", false, u"1753-01-01 00:00:00"},
        DefaultCase{u"DATETIME", 0, u"not a date", false, u"1753-01-01 00:00:00"},
        DefaultCase{u"DATETIME", 0, u"2020-05-06 07:08:09", false, u"2020-05-06 07:08:09"},
        DefaultCase{u"DATETIME", 0, u"'2020-05-06'", false, u"2020-05-06"},
        DefaultCase{u"DATE", 0, u"('2020-01-01')", false, u"2020-01-01"},
        DefaultCase{u"DATETIME", 0, u"('20200101')", false, u"20200101"},
        DefaultCase{u"DATETIME", 0, u"('20200101 10:20:30')", false, u"20200101 10:20:30"},
        DefaultCase{u"DATETIME", 0, u"('20201301')", false, u"1753-01-01 00:00:00"},
        DefaultCase{u"DATETIME", 0, u"('15000101')", false, u"1753-01-01 00:00:00"},
        DefaultCase{u"DATETIME", 0, u"('202001011')", false, u"1753-01-01 00:00:00"},
        DefaultCase{u"DATETIME", 0, u"", true, nullptr},
        DefaultCase{u"INT", 0, u"abc", false, u"0"},
        DefaultCase{u"INT", 0, u"", true, nullptr},
        DefaultCase{u"INT", 0, u"NULL", false, u"0"},
        DefaultCase{u"DECIMAL", 10, u"2,5", false, u"2,5"},
        DefaultCase{u"BIT", 0, u"((1))", false, u"1"},
        DefaultCase{u"BIT", 0, u"true", false, u"1"},
        DefaultCase{u"BIT", 0, u"TRUE", false, u"1"},
        DefaultCase{u"BIT", 0, u"'true'", false, u"1"},
        DefaultCase{u"BIT", 0, u"false", false, u"0"},
        DefaultCase{u"INT", 0, u"true", false, u"0"},
        DefaultCase{u"NVARCHAR", 10, u"N''", false, u""},
        DefaultCase{u"NVARCHAR", 10, u"'abc'", false, u"abc"},
        DefaultCase{u"NVARCHAR", 10, u"NULL", true, nullptr},
        DefaultCase{u"VARBINARY", 10, u"0x00", true, nullptr},
        DefaultCase{u"IMAGE", 0, u"'abc'", true, nullptr},
        // Text defaults are cut to the column's length, when it has one.
        DefaultCase{u"VARCHAR", 3, u"'abcdef'", false, u"abc"},
        DefaultCase{u"NVARCHAR", -1, u"'abcdef'", false, u"abcdef"},
        DefaultCase{u"VARCHAR", 0, u"'abcdef'", false, u"abcdef"},
        DefaultCase{u"VARCHAR", 3, u"CONVERT([varchar],getdate())", true, nullptr},
        DefaultCase{u"XML", 0, u"'<a/>'", false, u"<a/>"}),
    [](const ::testing::TestParamInfo<DefaultCase>& info) { return zvtest::CaseName(info.index, info.param.type, info.param.input); });

TEST(SetDefaultValue, TakesTheTextOrNull) {
    CZVMSSQLAzureFieldInfo f;
    f.SetSQLType(u"INT");
    CZVVariant v(std::u16string(u"((7))"), dtString);
    f.SetDefault(&v, u"");
    EXPECT_EQ(U8(f.GetDefault()->GetStringValue()), "7");
    EXPECT_EQ(f.GetDefault()->GetType(), dtNumber);
    CZVVariant nothing;
    f.SetDefault(&nothing, u"");
    EXPECT_TRUE(f.GetDefault()->IsNull());
    EXPECT_EQ(f.GetDefault()->GetType(), dtNumber);
    f.SetDefault(std::u16string(u"1"), u"");
    f.SetDefault(static_cast<CZVVariant*>(nullptr), u"");
    EXPECT_TRUE(f.GetDefault()->IsNull());
}

// Defaults read back from SQL Server's catalog give the same clause again.
TEST(SetDefaultText, ServerFunctionsStayCalls) {
    struct Case {
        const char16_t* type;
        const char16_t* catalog;
        const char* clause;
    };
    const Case cases[] = {
        {u"UNIQUEIDENTIFIER", u"(newid())", "UNIQUEIDENTIFIER NOT NULL  DEFAULT newid()"},
        {u"uniqueidentifier", u"(newsequentialid())", "UNIQUEIDENTIFIER NOT NULL  DEFAULT newsequentialid()"},
        {u"DATETIME2", u"(sysdatetime())", "DATETIME2 NOT NULL  DEFAULT sysdatetime()"},
        {u"DATETIMEOFFSET", u"(sysdatetimeoffset())", "DATETIMEOFFSET NOT NULL  DEFAULT sysdatetimeoffset()"},
        {u"DATETIME", u"(getdate())", "DATETIME NOT NULL  DEFAULT getdate()"},
        {u"DATETIME", u"('20200101')", "DATETIME NOT NULL  DEFAULT '20200101'"},
    };
    for (const Case& c : cases) {
        CZVMSSQLAzureFieldInfo f;
        f.SetSQLType(c.type);
        f.SetNULLable(0);
        f.SetDefault(std::u16string(c.catalog), u"");
        EXPECT_EQ(U8(f.GetSQLTypeString()), c.clause) << U8(c.catalog);
    }
}

TEST(FieldConstructor, FromNameExtraDefault) {
    CZVMSSQLAzureFieldInfo f(u"  Code  ", u"int", u"identity(1,1)", u"(N'x')", 0);
    EXPECT_EQ(U8(f.GetName()), "Code");
    EXPECT_EQ(U8(f.GetSrcName()), "  Code  ");
    EXPECT_EQ(U8(f.GetSQLTypeExtra()), "IDENTITY(1,1)");
    EXPECT_EQ(U8(f.GetSQLType()), "");
    EXPECT_EQ(f.GetNULLable(), 0);
    EXPECT_EQ(U8(f.GetDefault()->GetStringValue()), "x");
    EXPECT_EQ(U8(f.GetSrcTypeString()), U8(f.GetSQLTypeString()));
}

}  // namespace
