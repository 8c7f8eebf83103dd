#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "support/TestNames.h"

namespace {

std::string U8(const std::u16string& s) { return zv::ToUtf8(s); }

struct FilterCase {
    const char16_t* column;
    const char16_t* sqlType;  // null: no column pointer
    int condition;
    const char16_t* value;    // null: NULL value
    int dataType;
    const char16_t* expected;
};

class FilterItem : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterItem, WritesPredicate) {
    const FilterCase& c = GetParam();
    CZVMSSQLAzureFieldInfo field;
    field.SetSQLType(c.sqlType ? c.sqlType : u"");
    CZVVariant value;
    if (c.value) value = CZVVariant(std::u16string(c.value), c.dataType);
    CZVMSSQLAzureFilterItemInfo item;
    item.Set(c.column, c.condition, value, 0);
    if (c.sqlType) item.SetField(&field);
    EXPECT_EQ(U8(item.BuildQuery()), U8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, FilterItem,
    ::testing::Values(
        FilterCase{u"Name", u"NVARCHAR", 0, nullptr, dtString, u"([Name] IS  NULL)"},
        FilterCase{u"Name", u"NVARCHAR", 1, nullptr, dtString, u"([Name] IS NOT  NULL)"},
        // Ordering comparisons with NULL match no row.
        FilterCase{u"Price", u"DECIMAL", 2, nullptr, dtNumber, u"([Price]< NULL)"},
        FilterCase{u"Price", u"DECIMAL", 5, nullptr, dtNumber, u"([Price]>= NULL)"},
        FilterCase{u"Price", u"DECIMAL", 3, u"2,5", dtNumber, u"([Price]<=2.5)"},
        FilterCase{u"Price", u"DECIMAL", 4, u"10", dtNumber, u"([Price]>10)"},
        FilterCase{u"Qty", u"INT", 1, u"3", dtNumber, u"([Qty]!=3)"},
        FilterCase{u"Last", u"NVARCHAR", 0, u"O'Brien", dtString, u"([Last]=N'O''Brien')"},
        FilterCase{u"Last", u"VARCHAR", 0, u"O'Brien", dtString, u"([Last]='O''Brien')"},
        FilterCase{u"Last", nullptr, 0, u"O'Brien", dtString, u"([Last]=N'O''Brien')"},
        FilterCase{u"Last", nullptr, 0, u"\u0416\u0443\u043a", dtString, u"([Last]=N'\u0416\u0443\u043a')"},
        FilterCase{u"Notes", u"ntext", 0, u"x", dtString, u"(SUBSTRING([Notes],1,8000)=N'x')"},
        FilterCase{u"Memo", u"TEXT", 0, u"x", dtString, u"(SUBSTRING([Memo],1,8000)='x')"},
        FilterCase{u"Born", u"DATETIME", 5, u"2001-02-03 00:00:00", dtDateTime, u"([Born]>='2001-02-03 00:00:00')"},
        // Hostile names and values stay names and values.
        FilterCase{u"a]b", u"INT", 0, u"1", dtNumber, u"([a]]b]=1)"},
        FilterCase{u"x]=1 OR 1=1; --", u"INT", 0, u"1", dtNumber, u"([x]]=1 OR 1=1; --]=1)"},
        FilterCase{u"Qty", u"INT", 0, u"1 OR 1=1", dtNumber, u"([Qty]=N'1 OR 1=1')"},
        FilterCase{u"Qty", u"INT", 0, u"1); DROP TABLE t; --", dtNumber, u"([Qty]=N'1); DROP TABLE t; --')"},
        FilterCase{u"Last", u"VARCHAR", 0, u"'; DROP TABLE t; /*", dtString, u"([Last]='''; DROP TABLE t; /*')"},
        FilterCase{u"Flag", u"BIT", 0, u"1", dtBoolean, u"([Flag]=1)"}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return zvtest::CaseName(info.index, info.param.expected); });

TEST(FilterItem, UnknownConditionIsAnError) {
    CZVMSSQLAzureFilterItemInfo item;
    item.Set(u"a", 6, CZVVariant(std::u16string(u"1"), dtNumber), 0);
    EXPECT_THROW(item.BuildQuery(), CZVMSSQLAzureException);
    item.Set(u"a", -1, CZVVariant(), 0);
    EXPECT_THROW(item.BuildQuery(), CZVMSSQLAzureException);
}

TEST(Filter, JoinsConditions) {
    CZVMSSQLAzureFilterInfo filter;
    EXPECT_EQ(filter.GetDBType(), dbMSSQLAzure);
    filter.SetSQLQuery(u"a = 1");
    EXPECT_EQ(U8(filter.BuildQuery()), "");
    auto add = [&](const char16_t* column, int condition, const char16_t* value, int join) {
        auto* item = new CZVMSSQLAzureFilterItemInfo();
        item->Set(column, condition, CZVVariant(std::u16string(value), dtNumber), join);
        filter.AddItem(item);
    };
    add(u"a", 0, u"1", 1);  // the first condition's join word is not used
    add(u"b", 4, u"2", 0);
    add(u"c", 2, u"3", 1);
    EXPECT_EQ(U8(filter.BuildQuery()), "([a]=1) AND ([b]>2) OR ([c]<3)");
    std::unique_ptr<CZVFilterInfo> copy(filter.Clone());
    ASSERT_NE(dynamic_cast<CZVMSSQLAzureFilterInfo*>(copy.get()), nullptr);
    EXPECT_EQ(U8(copy->BuildQuery()), "([a]=1) AND ([b]>2) OR ([c]<3)");
    filter.Clear();
    EXPECT_EQ(U8(copy->BuildQuery()), "([a]=1) AND ([b]>2) OR ([c]<3)");
}

TEST(FilterItem, CopyKeepsColumn) {
    CZVMSSQLAzureFieldInfo field;
    field.SetSQLType(u"VARCHAR");
    CZVMSSQLAzureFilterItemInfo item;
    item.Set(u"n", 0, CZVVariant(std::u16string(u"x"), dtString), 0);
    item.SetField(&field);
    std::unique_ptr<CZVFilterItemInfo> copy(item.Clone());
    EXPECT_EQ(copy->GetField(), &field);
    EXPECT_EQ(U8(copy->BuildQuery()), "([n]='x')");
    CZVMSSQLAzureFilterItemInfo assigned;
    assigned = item;
    EXPECT_EQ(U8(assigned.BuildQuery()), "([n]='x')");
}

}  // namespace
