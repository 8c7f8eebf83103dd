#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialect/ZVSqlText.h"
#include "frame/CZVVariant.h"
#include "frame/ZVString.h"
#include "support/TestNames.h"

namespace {

struct TextCase {
    const char16_t* text;
    int dataType;
    const char16_t* sqlType;
    int forDefault;
    const char16_t* expected;
};

std::string Show(const std::u16string& s) { return zv::ToUtf8(s); }

class FormatSQLValueText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FormatSQLValueText, WritesLiteral) {
    const TextCase& c = GetParam();
    CZVVariant value(std::u16string(c.text), c.dataType);
    EXPECT_EQ(Show(FormatSQLValue(&value, c.sqlType, c.forDefault)), Show(c.expected))
        << "text " << Show(c.text) << " type " << c.dataType << " sql " << Show(c.sqlType);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FormatSQLValueText,
    ::testing::Values(
        // Texts: quotes doubled; narrow literal only for CHAR, VARCHAR and TEXT.
        TextCase{u"O'Neil", dtString, u"NVARCHAR", 0, u"N'O''Neil'"},
        TextCase{u"O'Neil", dtString, u"nchar", 0, u"N'O''Neil'"},
        TextCase{u"O'Neil", dtString, u"NTEXT", 0, u"N'O''Neil'"},
        TextCase{u"O'Neil", dtString, u"VARCHAR", 0, u"'O''Neil'"},
        TextCase{u"O'Neil", dtString, u"varchar(20)", 0, u"'O''Neil'"},
        TextCase{u"O'Neil", dtString, u"CHAR", 0, u"'O''Neil'"},
        TextCase{u"O'Neil", dtString, u"TEXT", 0, u"'O''Neil'"},
        TextCase{u"\u65e5\u672c", dtString, u"", 0, u"N'\u65e5\u672c'"},
        TextCase{u"abc", dtString, u"UNIQUEIDENTIFIER", 0, u"N'abc'"},
        TextCase{u"", dtString, u"VARCHAR", 0, u"''"},
        // "NULL" as text: kept for row values, empty for defaults.
        TextCase{u"NULL", dtString, u"NVARCHAR", 0, u"N'NULL'"},
        TextCase{u"NULL", dtString, u"NVARCHAR", 1, u"N''"},
        TextCase{u"null", dtString, u"NVARCHAR", 1, u"N'null'"},
        // Hostile texts stay inside the literal.
        TextCase{u"x'; DROP TABLE t; --", dtString, u"NVARCHAR", 0, u"N'x''; DROP TABLE t; --'"},
        TextCase{u"'/* ]\" */", dtString, u"VARCHAR", 0, u"'''/* ]\" */'"},
        TextCase{u"''", dtString, u"VARCHAR", 0, u"''''''"},
        // Numbers and booleans: bare when plain, decimal comma to point.
        TextCase{u"2,5", dtNumber, u"DECIMAL", 0, u"2.5"},
        TextCase{u"-17", dtNumber, u"INT", 0, u"-17"},
        TextCase{u"+1.5E-3", dtNumber, u"FLOAT", 0, u"+1.5E-3"},
        // Float and real columns get float literals with their digits as they stand.
        TextCase{u".5", dtNumber, u"FLOAT", 0, u"0.5E0"},
        TextCase{u"-.5", dtNumber, u"FLOAT", 0, u"-0.5E0"},
        TextCase{u"5.", dtNumber, u"REAL", 0, u"5.0E0"},
        TextCase{u"0.30000000000000004", dtNumber, u"FLOAT", 0, u"0.30000000000000004E0"},
        TextCase{u"16777216", dtNumber, u"real", 0, u"16777216E0"},
        TextCase{u"1.7976931348623157E+308", dtNumber, u"FLOAT", 0, u"1.7976931348623157E+308"},
        TextCase{u"0.30000000000000004", dtNumber, u"DECIMAL", 0, u"0.30000000000000004"},
        TextCase{u" 42 ", dtNumber, u"INT", 0, u"42"},
        TextCase{u"1", dtBoolean, u"BIT", 0, u"1"},
        TextCase{u"", dtNumber, u"INT", 0, u"NULL"},
        TextCase{u"NULL", dtNumber, u"INT", 1, u"NULL"},
        // Numbers that are not plain literals are written as quoted text.
        TextCase{u"1; DROP TABLE t", dtNumber, u"INT", 0, u"N'1; DROP TABLE t'"},
        TextCase{u"0 OR 1=1", dtNumber, u"INT", 0, u"N'0 OR 1=1'"},
        TextCase{u"1--", dtNumber, u"INT", 0, u"N'1--'"},
        TextCase{u"1/*x*/", dtNumber, u"INT", 0, u"N'1/*x*/'"},
        TextCase{u"0x41", dtNumber, u"INT", 0, u"N'0x41'"},
        TextCase{u"1e", dtNumber, u"FLOAT", 0, u"N'1e'"},
        TextCase{u"true", dtBoolean, u"BIT", 0, u"N'true'"},
        TextCase{u"1'", dtBoolean, u"BIT", 0, u"N'1'''"},
        TextCase{u"NULL", dtNumber, u"INT", 0, u"N'NULL'"},
        TextCase{u"12", dtNumber, u"VARCHAR", 0, u"12"},
        // Dates and other types.
        TextCase{u"2009-12-31 10:20:30", dtDateTime, u"DATETIME", 0, u"'2009-12-31 10:20:30'"},
        TextCase{u"getdate()", dtDateTime, u"DATETIME", 0, u"getdate()"},
        TextCase{u"GETDATE()", dtDateTime, u"DATETIME", 0, u"GETDATE()"},
        TextCase{u"Current_Timestamp", dtDateTime, u"DATETIME", 0, u"Current_Timestamp"},
        TextCase{u"getdate(); DROP TABLE t", dtDateTime, u"DATETIME", 0, u"'getdate(); DROP TABLE t'"},
        TextCase{u"2009'--", dtDateTime, u"DATETIME", 0, u"'2009''--'"},
        TextCase{u"NULL", dtDateTime, u"DATETIME", 1, u"''"},
        TextCase{u"NULL", dtDateTime, u"DATETIME", 0, u"'NULL'"},
        // The server's own default functions stay calls in defaults only.
        TextCase{u"newid()", dtString, u"UNIQUEIDENTIFIER", 1, u"newid()"},
        TextCase{u"NEWSEQUENTIALID()", dtString, u"uniqueidentifier", 1, u"NEWSEQUENTIALID()"},
        TextCase{u"newid()", dtString, u"UNIQUEIDENTIFIER", 0, u"N'newid()'"},
        TextCase{u"newid()", dtString, u"NVARCHAR", 1, u"N'newid()'"},
        TextCase{u"newid(); DROP TABLE t", dtString, u"UNIQUEIDENTIFIER", 1, u"N'newid(); DROP TABLE t'"},
        TextCase{u"sysdatetimeoffset()", dtString, u"DATETIMEOFFSET", 1, u"sysdatetimeoffset()"},
        TextCase{u"sysdatetime()", dtDateTime, u"DATETIME2", 1, u"sysdatetime()"},
        TextCase{u"GETUTCDATE()", dtDateTime, u"DATETIME", 1, u"GETUTCDATE()"},
        TextCase{u"sysdatetime()", dtDateTime, u"DATETIME2", 0, u"'sysdatetime()'"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return zvtest::CaseName(info.index, info.param.sqlType, info.param.text); });

TEST(FormatSQLValue, NullValueIsNullKeyword) {
    CZVVariant nothing;
    EXPECT_EQ(Show(FormatSQLValue(&nothing, u"NVARCHAR")), "NULL");
    CZVVariant nullText(static_cast<const char16_t*>(nullptr), dtString);
    EXPECT_EQ(Show(FormatSQLValue(&nullText, u"NVARCHAR")), "NULL");
    EXPECT_EQ(Show(FormatSQLValue(static_cast<CZVVariant*>(nullptr), u"INT")), "NULL");
}

TEST(FormatSQLValue, BinaryIsLowerCaseHex) {
    const unsigned char bytes[] = {0x00, 0xAB, 0x7f, 0xff};
    CZVVariant value(bytes, 4, dtBinary);
    EXPECT_EQ(Show(FormatSQLValue(&value, u"VARBINARY")), "0x00ab7fff");
    const unsigned char one[] = {0x01};
    CZVVariant empty(one, 0, dtBinary);
    EXPECT_EQ(Show(FormatSQLValue(&empty, u"VARBINARY")), "0x");
}

TEST(FormatSQLValue, EightBitTextIsConverted) {
    CZVVariant value("caf\xc3\xa9 'x'", csUTF8, dtString);
    EXPECT_EQ(Show(FormatSQLValue(value, u"NVARCHAR")), "N'caf\xc3\xa9 ''x'''");
}

TEST(SqlNames, BracketsAndQuotesAreDoubled) {
    EXPECT_EQ(Show(zv::BracketName(u"a]b")), "[a]]b]");
    EXPECT_EQ(Show(zv::BracketName(u"x]; DROP TABLE t; --")), "[x]]; DROP TABLE t; --]");
    EXPECT_EQ(Show(zv::QuotedName(u"a\"b")), "\"a\"\"b\"");
    EXPECT_EQ(Show(zv::QuotedName(u"]'")), "\"]'\"");
    EXPECT_EQ(Show(zv::TextLiteral(u"it's", true)), "N'it''s'");
}

}  // namespace
