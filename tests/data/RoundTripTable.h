#pragma once

// A table with every type the server has, filled with the values that are
// hardest to carry (extremes, specials, padding, '' and NULL, non-BMP text,
// 1 MB values, odd years), and the server-side comparison that proves a
// copy of it equal: EXCEPT both ways, text and binary compared as
// VARBINARY with their lengths, so that case, blanks and trailing zeros
// count. Round-trip tests of every path that reads or writes rows build on
// it; each path copies the source table into an empty copy and asks the
// server how many rows differ.
//
//   zvtest::RoundTripTable rt(*connection, zvtest::RoundTripTable::EveryType());
//   rt.CreateSource();  rt.CreateCopy();
//   ... copy rt.Source() into rt.Copy() through the path under test ...
//   EXPECT_EQ(rt.Differences(), u"0");

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"

namespace zvtest {

struct RoundTripColumn {
    const char16_t* name;
    const char16_t* ddl;  // the column's type in CREATE TABLE
    // One T-SQL expression per row (RoundTripTable::kRows of them); nullptr
    // stands for NULL.
    std::vector<const char16_t*> values;
    // Why the local T-SQL server cannot hold the column's values; the
    // column is left out there and checked on SQL Server.
    const char* standInLacks = nullptr;
};

class RoundTripTable {
public:
    static constexpr std::size_t kRows = 5;

    RoundTripTable(CZVMSSQLAzureDatabaseConnection& connection, std::vector<RoundTripColumn> columns)
        : m_c(connection) {
        for (RoundTripColumn& c : columns)
            if (!c.standInLacks || !StandInLacks(connection, std::string(zv::ToUtf8(c.name)) + ": " + c.standInLacks))
                m_columns.push_back(std::move(c));
        m_source = UniqueName(u"zvrt_src");
        m_copy = UniqueName(u"zvrt_copy");
    }
    ~RoundTripTable() {
        for (const std::u16string& name : {m_source, m_copy}) {
            try {
                m_c.RunSQL(u"IF OBJECT_ID(N'dbo." + name + u"') IS NOT NULL DROP TABLE [dbo].[" + name + u"]");
            } catch (...) {
                // The connection may be gone; the name is unique to this run.
            }
        }
    }

    // The columns of the table, after the key column id (int, 1 to kRows).
    const std::vector<RoundTripColumn>& Columns() const { return m_columns; }
    const std::u16string& Source() const { return m_source; }
    const std::u16string& Copy() const { return m_copy; }

    // CREATE TABLE [dbo].[source] and its rows, written by the server from
    // the columns' expressions.
    void CreateSource() {
        Create(m_source);
        for (std::size_t r = 0; r < kRows; ++r) {
            std::u16string names = u"[id]", values = zv::Format(u"%d", static_cast<long long>(r + 1));
            for (const RoundTripColumn& c : m_columns) {
                names += u", [" + std::u16string(c.name) + u"]";
                const char16_t* v = r < c.values.size() ? c.values[r] : nullptr;
                values += u", " + std::u16string(v ? v : u"NULL");
            }
            m_c.RunSQL(u"INSERT INTO [dbo].[" + m_source + u"] (" + names + u") VALUES (" + values + u")");
        }
    }
    // The same table, empty.
    void CreateCopy() { Create(m_copy); }

    // The number of rows (as text) in which the two tables differ, compared
    // by the server, leaving out the column `except` when it is given.
    std::u16string Differences(const std::u16string& except = u"") {
        const std::u16string list = CompareList(except);
        const std::u16string a = u"SELECT " + list + u" FROM [dbo].[" + m_source + u"]";
        const std::u16string b = u"SELECT " + list + u" FROM [dbo].[" + m_copy + u"]";
        return Scalar(m_c, u"SELECT (SELECT COUNT(*) FROM (" + a + u" EXCEPT " + b + u") x) + (SELECT COUNT(*) FROM (" +
                               b + u" EXCEPT " + a + u") y) + ABS((SELECT COUNT(*) FROM [dbo].[" + m_source +
                               u"]) - (SELECT COUNT(*) FROM [dbo].[" + m_copy + u"]))");
    }

    // The columns whose values differ between the two tables for some id,
    // as a list for the failure message.
    std::u16string DifferingColumns() {
        std::u16string out;
        for (const RoundTripColumn& c : m_columns) {
            const std::u16string e = Compared(c, u"s"), f = Compared(c, u"k");
            const std::u16string n = Scalar(
                m_c, u"SELECT COUNT(*) FROM [dbo].[" + m_source + u"] s FULL JOIN [dbo].[" + m_copy +
                         u"] k ON s.id = k.id WHERE s.id IS NULL OR k.id IS NULL OR NOT ((" + e + u" IS NULL AND " + f +
                         u" IS NULL) OR " + e + u" = " + f + u") OR ISNULL(DATALENGTH(s.[" + c.name +
                         u"]), -1) <> ISNULL(DATALENGTH(k.[" + c.name + u"]), -1)");
            if (n != u"0") out += (out.empty() ? u"" : u", ") + std::u16string(c.name);
        }
        return out;
    }

    // The table every round trip carries: every type of the server.
    static std::vector<RoundTripColumn> EveryType();

private:
    void Create(const std::u16string& name) {
        std::u16string ddl = u"[id] int NOT NULL PRIMARY KEY";
        for (const RoundTripColumn& c : m_columns) ddl += u", [" + std::u16string(c.name) + u"] " + c.ddl + u" NULL";
        m_c.RunSQL(u"CREATE TABLE [dbo].[" + name + u"] (" + ddl + u")");
    }

    // How a column is compared: text, xml and binary as their bytes (with
    // the length beside them: the server ignores trailing zero bytes and
    // blanks in comparisons), anything else as its value.
    static std::u16string Compared(const RoundTripColumn& c, const std::u16string& alias) {
        const std::u16string column = (alias.empty() ? u"" : alias + u".") + u"[" + c.name + u"]";
        const std::u16string type = zv::ToUpper(c.ddl);
        if (type.starts_with(u"XML")) return u"CAST(CAST(" + column + u" AS NVARCHAR(MAX)) AS VARBINARY(MAX))";
        if (type.starts_with(u"NTEXT")) return u"CAST(CAST(" + column + u" AS NVARCHAR(MAX)) AS VARBINARY(MAX))";
        if (type.starts_with(u"TEXT")) return u"CAST(CAST(" + column + u" AS VARCHAR(MAX)) AS VARBINARY(MAX))";
        if (type.starts_with(u"IMAGE")) return u"CAST(" + column + u" AS VARBINARY(MAX))";
        if (type.find(u"CHAR") != std::u16string::npos || type.find(u"BINARY") != std::u16string::npos)
            return u"CAST(" + column + u" AS VARBINARY(MAX))";
        return column;
    }

    std::u16string CompareList(const std::u16string& except) const {
        std::u16string list = u"[id]";
        for (const RoundTripColumn& c : m_columns) {
            if (except == c.name) continue;
            list += u", " + Compared(c, u"") + u" AS [" + c.name + u"]";
            list += u", DATALENGTH([" + std::u16string(c.name) + u"]) AS [" + c.name + u"_bytes]";
        }
        return list;
    }

    CZVMSSQLAzureDatabaseConnection& m_c;
    std::vector<RoundTripColumn> m_columns;
    std::u16string m_source, m_copy;
};

inline std::vector<RoundTripColumn> RoundTripTable::EveryType() {
    const char* const sevenDigits = "keeps only 6 fraction digits of DATETIME2, TIME and DATETIMEOFFSET";
    const char* const offsetText = "refuses DATETIMEOFFSET values given as text";
    return {
        {u"i64", u"bigint", {u"-9223372036854775808", u"9223372036854775807", u"0", nullptr, u"1"}},
        {u"i32", u"int", {u"-2147483648", u"2147483647", u"0", nullptr, u"-1"}},
        {u"i16", u"smallint", {u"-32768", u"32767", u"0", nullptr, u"1"}},
        {u"i8", u"tinyint", {u"0", u"255", u"1", nullptr, u"7"}},
        {u"d38", u"decimal(38,0)",
         {u"-99999999999999999999999999999999999999", u"99999999999999999999999999999999999999", u"0", nullptr, u"1"}},
        {u"d3838", u"decimal(38,38)",
         {u"-0.99999999999999999999999999999999999999", u"0.99999999999999999999999999999999999999",
          u"0.00000000000000000000000000000000000001", nullptr, u"0"}},
        {u"m", u"money", {u"-922337203685477.5808", u"922337203685477.5807", u"0.0001", nullptr, u"0"}},
        {u"sm", u"smallmoney", {u"-214748.3648", u"214748.3647", u"0.0001", nullptr, u"0"}},
        {u"f", u"float",
         {u"1.7976931348623157E308", u"2.2250738585072014E-308", u"4.9406564584124654E-324", nullptr,
          u"CAST(0.1E0 AS float) + CAST(0.2E0 AS float)"}},
        {u"f2", u"float", {u"-1.7976931348623157E308", u"1.0E0/3.0E0", u"-0.0E0", u"0.30000000000000004E0", nullptr}},
        {u"r", u"real",
         {u"CAST(3.4028235E38 AS real)", u"CAST(1.17549435E-38 AS real)", u"CAST(1.4E-45 AS real)", nullptr,
          u"CAST(16777216 AS real)"}},
        {u"b", u"bit", {u"0", u"1", nullptr, u"1", u"0"}},
        {u"c", u"char(5)", {u"'a'", u"''", u"'abcde'", nullptr, u"' b  '"}},
        {u"nc", u"nchar(5)", {u"N'\u00e9'", u"N''", u"N'\u6771x'", nullptr, u"N' b'"}},
        {u"ncx", u"nchar(5)", {u"N'\U0001F600x'", u"N'\U0001F600\U0001F600'", u"N'a'", nullptr, u"N'x\U0001F600'"},
         "pads NCHAR by characters, not by UTF-16 code units, when a character lies outside the BMP"},
        {u"vc", u"varchar(20)", {u"'Ab '", u"''", u"'it''s'", nullptr, u"' '"}},
        {u"nv", u"nvarchar(20)", {u"N'\U0001F600 \u6771\u4eac'", u"N''", u"N'A '", nullptr, u"N'a'"}},
        {u"nvmax", u"nvarchar(max)",
         {u"REPLICATE(CAST(N'\u00e9x' AS nvarchar(max)), 262144)", u"N''", u"N'end '", nullptr, u"N'\U0001F600'"}},
        {u"vcmax", u"varchar(max)", {u"REPLICATE(CAST('ab' AS varchar(max)), 524288)", u"''", u"'x '", nullptr, u"'y'"}},
        {u"vbmax", u"varbinary(max)",
         {u"CAST(REPLICATE(CAST('z' AS varchar(max)), 1048576) AS varbinary(max))", u"0x", u"0x00", nullptr, u"0x0100"}},
        {u"bin", u"binary(4)", {u"0x01020304", u"0x00000000", u"0x01", nullptr, u"0xFFFFFFFF"}},
        {u"vb", u"varbinary(10)", {u"0x", u"0x00", u"0x0100", nullptr, u"0xDEADBEEF"}},
        {u"txt", u"text", {u"'legacy'", u"''", u"'x '", nullptr, u"'y'"}},
        {u"ntxt", u"ntext", {u"N'legacy \U0001F600'", u"N''", u"N'x '", nullptr, u"N'y'"}},
        {u"img", u"image", {u"0x0102", u"0x", u"0x00", nullptr, u"0xFF"}},
        {u"dt", u"date", {u"'0001-01-01'", u"'9999-12-31'", u"'0099-06-01'", nullptr, u"'2024-02-29'"}},
        {u"dtm", u"datetime",
         {u"'1753-01-01T00:00:00'", u"'9999-12-31T23:59:59.997'", u"'2024-02-29T23:59:59.997'", nullptr,
          u"'2000-01-01T00:00:00'"}},
        {u"sdt", u"smalldatetime", {u"'1900-01-01T00:00:00'", u"'2079-06-06T23:59:00'", u"'2024-02-29T12:30:00'", nullptr,
                                    u"'2000-01-01T00:00:00'"}},
        {u"dt2", u"datetime2(6)",
         {u"'0001-01-01T00:00:00'", u"'9999-12-31T23:59:59.999999'", u"'0099-06-01T12:34:56.123456'", nullptr,
          u"'2024-02-29T00:00:00.000001'"}},
        {u"dt27", u"datetime2(7)",
         {u"'0001-01-01T00:00:00'", u"'9999-12-31T23:59:59.9999999'", u"'0099-06-01T12:34:56.1234567'", nullptr,
          u"'2024-02-29T00:00:00.0000001'"},
         sevenDigits},
        {u"tm", u"time(6)", {u"'00:00:00'", u"'23:59:59.999999'", u"'12:34:56.5'", nullptr, u"'00:00:00.000001'"}},
        {u"tm7", u"time(7)", {u"'00:00:00'", u"'23:59:59.9999999'", u"'12:34:56.5'", nullptr, u"'00:00:00.0000001'"},
         sevenDigits},
        {u"dto", u"datetimeoffset(7)",
         {u"'0001-01-01T00:00:00+14:00'", u"'9999-12-31T23:59:59.9999999-14:00'", u"'2024-02-29T12:00:00.5+05:30'",
          nullptr, u"'2000-01-01T00:00:00+00:00'"},
         offsetText},
        {u"g", u"uniqueidentifier",
         {u"'6F9619FF-8B86-D011-B42D-00C04FC964FF'", u"'00000000-0000-0000-0000-000000000000'",
          u"'FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF'", nullptr, u"'12345678-90AB-CDEF-1234-567890ABCDEF'"}},
        {u"x", u"xml", {u"N'<a b=\"1\">\u00e9 \U0001F600</a>'", u"N'<e/>'", u"N'text'", nullptr, u"N'<a><b/></a>'"}},
    };
}

}  // namespace zvtest
