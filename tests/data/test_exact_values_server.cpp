// Floats, reals and every date and time type at their edges: written through parameters, read through the query
// cursor and the table recordset, written back from the read texts, and compared by the server.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdo.h"
#include "ado/ZVVariantFill.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "data/DataTestSupport.h"
#include "data/WriteTestSupport.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"

using zvtest::ColumnSpec;
using zvtest::GivenTable;

namespace {

class ExactValuesServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        auto env = zvtest::ServerFromEnvironment();
        if (!env) GTEST_SKIP() << zvtest::kNoServerConfigured;
        m_c = zvtest::Connect(*env);
    }
    void TearDown() override {
        m_tables.reset();
        m_c.reset();
        ZVMSSQLAzureDestroy();
    }

    // [dbo].[<unique name>] with the column clause, dropped at the end.
    std::u16string MakeTable(const std::u16string& prefix, const std::u16string& clause) {
        if (!m_tables) m_tables = std::make_unique<zvtest::OwnTables>(*m_c);
        return m_tables->Make(prefix, clause);
    }

    // Rows of a that b lacks and rows of b that a lacks, as the server counts
    // them over the columns.
    void ExpectSameRows(const std::u16string& a, const std::u16string& b, const std::u16string& columns) {
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}})
            EXPECT_EQ(zvtest::Scalar(*m_c, u"SELECT COUNT(*) FROM (SELECT " + columns + u" FROM [dbo].[" + x +
                                               u"] EXCEPT SELECT " + columns + u" FROM [dbo].[" + y + u"]) d"),
                      u"0")
                << zv::ToUtf8(x) << " holds rows that " << zv::ToUtf8(y) << " lacks";
    }

    // Every row's texts as the query cursor gives them, in id order.
    std::vector<std::vector<CZVVariant>> ReadByQueryCursor(const std::u16string& table, int columns) {
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(m_c.get(), u"SELECT * FROM [dbo].[" + table + u"] ORDER BY id", 0);
        std::vector<std::vector<CZVVariant>> rows;
        for (; !q.GetEOF(); q.MoveNext()) {
            auto& row = rows.emplace_back();
            for (int i = 0; i < columns; ++i) row.push_back(*q.GetFieldValue(i));
        }
        return rows;
    }

    // Every row's values as the table recordset reads them, in pages of two.
    static std::vector<std::vector<CZVVariant>> ReadByRecordset(GivenTable& t, int columns) {
        std::vector<std::vector<CZVVariant>> rows;
        CZVMSSQLAzureRecordset rs;
        rs.SetQuantizationParameters(2);
        int more = 1, pages = 0;
        while (more && pages++ < 50) {
            more = rs.GetNextRecordset(&t, nullptr, 1);
            for (; !rs.GetEOF(); rs.MoveNext()) {
                auto& row = rows.emplace_back();
                for (int i = 0; i < columns; ++i) row.push_back(*rs.GetFieldValue(i));
            }
        }
        return rows;
    }

    // The read values written into a table: as texts through AddNew and the
    // parameterised insert, or all at once through the bulk statement's
    // literals.
    static void WriteBack(GivenTable& t, std::vector<std::vector<CZVVariant>> rows, bool bulk) {
        CZVMSSQLAzureRecordset rs;
        rs.GetNextRecordset(&t, nullptr, 0);
        const int n = t.GetFieldCount();
        if (!bulk) {
            for (auto& row : rows) {
                ASSERT_EQ(rs.AddNew(), 1);
                for (int i = 0; i < n; ++i) {
                    t.GetField(i)->GetFieldInfo()->SetSelected(1);
                    // The text as a host hands it on: what it read, kept as text.
                    CZVVariant value = row[static_cast<std::size_t>(i)];
                    if (!value.IsNull()) value = CZVVariant(value.GetStringValue(), value.GetType());
                    ASSERT_EQ(rs.SetFieldValue(i, &value), 1) << zv::ToUtf8(value.GetStringValue());
                }
                ASSERT_EQ(rs.Update(1), 1);
            }
            return;
        }
        // AddBulk empties the row it is given; the values follow.
        std::vector<std::vector<CZVVariant>> bulkRows(rows.size(), std::vector<CZVVariant>(static_cast<std::size_t>(n)));
        std::vector<CZVVariant*> pointers;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            ASSERT_EQ(rs.AddBulk(bulkRows[r].data()), 1);
            bulkRows[r] = rows[r];
            pointers.push_back(bulkRows[r].data());
        }
        rs.SetBulkRows(pointers);
        ASSERT_EQ(rs.Update(1), 1);
    }

    // The rows written into two fresh tables like the source, one through
    // the parameterised insert and one through the bulk statement's
    // literals, and each compared with the source by the server.
    void WriteBothWaysAndCompare(const std::u16string& source, const std::u16string& clause,
                                 const std::vector<ColumnSpec>& columns, const std::vector<std::vector<CZVVariant>>& rows,
                                 const std::vector<std::vector<CZVVariant>>& bulkRows, const std::u16string& compared) {
        const std::u16string viaParameters = MakeTable(u"zvx_p", clause);
        GivenTable p(m_c.get(), u"dbo", viaParameters, columns, {{{u"id"}}});
        WriteBack(p, rows, false);
        ExpectSameRows(source, viaParameters, compared);
        const std::u16string viaLiterals = MakeTable(u"zvx_l", clause);
        GivenTable l(m_c.get(), u"dbo", viaLiterals, columns, {{{u"id"}}});
        WriteBack(l, bulkRows, true);
        ExpectSameRows(source, viaLiterals, compared);
    }

    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> m_c;
    std::unique_ptr<zvtest::OwnTables> m_tables;
};

// ---- float and real

struct FloatRow {
    double f;
    float r;
    const char16_t* fText;  // the shortest text of f
    const char16_t* rText;  // and of r
};

const FloatRow kFloats[] = {
    {0.1 + 0.2, 16777216.0f, u"0.30000000000000004", u"16777216"},
    {1.0 / 3, 1.0f / 3, u"0.3333333333333333", u"0.33333334"},
    {DBL_MAX, FLT_MAX, u"1.7976931348623157E+308", u"3.4028235E+38"},
    {-DBL_MAX, -FLT_MAX, u"-1.7976931348623157E+308", u"-3.4028235E+38"},
    {DBL_MIN, FLT_MIN, u"2.2250738585072014E-308", u"1.1754944E-38"},  // smallest normal
    {DBL_TRUE_MIN, FLT_TRUE_MIN, u"5E-324", u"1E-45"},                // smallest subnormal
    {1.2345678901234567e-30, 0.1f, u"1.2345678901234567E-30", u"0.1"},
    {16777217.0, 123456.79f, u"16777217", u"123456.79"},
    {0.0, 0.0f, u"0", u"0"},
};

const std::vector<ColumnSpec> kFloatColumns = {{u"id", u"int", 0, 0}, {u"f", u"float"}, {u"r", u"real"}};
const char16_t* kFloatClause = u"id int NOT NULL PRIMARY KEY, f float NULL, r real NULL";

TEST_F(ExactValuesServerTest, FloatsAndRealsSurviveEveryPathBitForBit) {
    const std::u16string source = MakeTable(u"zvx_float", kFloatClause);
    {
        // Typed parameters: the doubles and singles themselves reach the server.
        ZVAdoCommand cmd;
        cmd.SetActiveConnection(m_c->GetMSSQL());
        cmd.SetCommandText(u"INSERT INTO [dbo].[" + source + u"] (id, f, r) VALUES (?, ?, ?)");
        auto p = cmd.GetParameters();
        p.Append(cmd.CreateParameter(u"id", adInteger, adParamInput, 4));
        p.Append(cmd.CreateParameter(u"f", adDouble, adParamInput, 8));
        p.Append(cmd.CreateParameter(u"r", adSingle, adParamInput, 4));
        int id = 0;
        for (const FloatRow& row : kFloats) {
            p.GetItem(0).SetValue(ZVAdoValue(++id));
            p.GetItem(1).SetValue(ZVAdoValue::FromR8(row.f));
            p.GetItem(2).SetValue(ZVAdoValue::FromR4(row.r));
            cmd.Execute(adExecuteNoRecords);
        }
        p.GetItem(0).SetValue(ZVAdoValue(++id));
        p.GetItem(1).SetValue(ZVAdoValue::Null());
        p.GetItem(2).SetValue(ZVAdoValue::Null());
        cmd.Execute(adExecuteNoRecords);
    }
    ASSERT_EQ(zvtest::Scalar(*m_c, u"SELECT COUNT(*) FROM [dbo].[" + source + u"] WHERE f = 5E-324"), u"1")
        << "the server keeps a subnormal float";

    // The texts: shortest and exact, through both readers.
    GivenTable src(m_c.get(), u"dbo", source, kFloatColumns, {{{u"id"}}});
    const auto byCursor = ReadByQueryCursor(source, 3);
    const auto byRecordset = ReadByRecordset(src, 3);
    ASSERT_EQ(byCursor.size(), std::size(kFloats) + 1);
    ASSERT_EQ(byRecordset.size(), std::size(kFloats) + 1);
    for (std::size_t i = 0; i < std::size(kFloats); ++i) {
        for (const auto* rows : {&byCursor, &byRecordset}) {
            CZVVariant f = (*rows)[i][1], r = (*rows)[i][2];
            EXPECT_EQ(f.GetStringValue(), kFloats[i].fText);
            EXPECT_EQ(r.GetStringValue(), kFloats[i].rText);
            EXPECT_EQ(f.GetType(), dtNumber);
        }
    }
    EXPECT_TRUE(byCursor.back()[1].IsNull());

    // The read texts written back; the server compares the floats themselves.
    WriteBothWaysAndCompare(source, kFloatClause, kFloatColumns, byCursor, byRecordset, u"id, f, r");
}

// ---- date and time types

const char16_t* kDateClause =
    u"id int NOT NULL PRIMARY KEY, d date NULL, t time(7) NULL, t0 time(0) NULL, d2 datetime2(7) NULL, "
    u"d23 datetime2(3) NULL, dt datetime NULL, sdt smalldatetime NULL";
const std::vector<ColumnSpec> kDateColumns = {
    {u"id", u"int", 0, 0},   {u"d", u"date"},       {u"t", u"time"},          {u"t0", u"time"},
    {u"d2", u"datetime2"},   {u"d23", u"datetime2"}, {u"dt", u"datetime"},     {u"sdt", u"smalldatetime"},
};
// id, date, time(7), time(0), datetime2(7), datetime2(3), datetime, smalldatetime: as literals and as the
// texts the library gives for them.
struct DateRow {
    const char16_t* literals;
    std::vector<const char16_t*> texts;
};
const DateRow kDates[] = {
    {u"1, '0001-01-01', '00:00:00', '00:00:00', '0001-01-01 00:00:00', '0001-01-01 00:00:00', "
     u"'1753-01-01 00:00:00', '1900-01-01 00:00'",
     {u"0001-01-01", u"00:00:00.0000000", u"00:00:00", u"0001-01-01 00:00:00.0000000", u"0001-01-01 00:00:00.000",
      u"1753-01-01 00:00:00", u"1900-01-01 00:00:00"}},
    {u"2, '0099-06-01', '12:34:56.123456', '23:59:59', '0099-06-01 12:34:56.123456', '0099-06-01 12:34:56.125', "
     u"'2024-02-29 23:59:59.997', '2079-06-06 23:59'",
     {u"0099-06-01", u"12:34:56.1234560", u"23:59:59", u"0099-06-01 12:34:56.1234560", u"0099-06-01 12:34:56.125",
      u"2024-02-29 23:59:59.997", u"2079-06-06 23:59:00"}},
    {u"3, '9999-12-31', '23:59:59.999999', '12:00:00', '9999-12-31 23:59:59.999999', '9999-12-31 23:59:59.999', "
     u"'9999-12-31 23:59:59.997', '2024-03-01 00:00'",
     {u"9999-12-31", u"23:59:59.9999990", u"12:00:00", u"9999-12-31 23:59:59.9999990", u"9999-12-31 23:59:59.999",
      u"9999-12-31 23:59:59.997", u"2024-03-01 00:00:00"}},
    {u"4, NULL, NULL, NULL, NULL, NULL, NULL, NULL", {}},
};

TEST_F(ExactValuesServerTest, EveryDateAndTimeTypeSurvivesEveryPathAtItsEdges) {
    const std::u16string source = MakeTable(u"zvx_date", kDateClause);
    for (const DateRow& row : kDates) m_c->RunSQL(u"INSERT INTO [dbo].[" + source + u"] VALUES (" + row.literals + u")");
    if (!zvtest::StandInLacks(*m_c, "it keeps six fraction digits of time and datetime2, not seven")) {
        m_c->RunSQL(u"INSERT INTO [dbo].[" + source +
                    u"] VALUES (5, '2024-02-29', '23:59:59.9999999', '00:00:01', '2024-02-29 23:59:59.9999999', NULL, "
                    u"NULL, NULL)");
    }
    const int n = static_cast<int>(kDateColumns.size());
    GivenTable src(m_c.get(), u"dbo", source, kDateColumns, {{{u"id"}}});
    const auto byCursor = ReadByQueryCursor(source, n);
    const auto byRecordset = ReadByRecordset(src, n);
    ASSERT_EQ(byCursor.size(), byRecordset.size());
    ASSERT_GE(byCursor.size(), std::size(kDates));
    for (std::size_t r = 0; r < std::size(kDates); ++r) {
        for (const auto* rows : {&byCursor, &byRecordset}) {
            for (int c = 1; c < n; ++c) {
                CZVVariant v = (*rows)[r][static_cast<std::size_t>(c)];
                if (kDates[r].texts.empty()) {
                    EXPECT_TRUE(v.IsNull());
                    continue;
                }
                EXPECT_EQ(zv::ToUtf8(v.GetStringValue()), zv::ToUtf8(kDates[r].texts[static_cast<std::size_t>(c - 1)]))
                    << "row " << r + 1 << ", column " << zv::ToUtf8(kDateColumns[static_cast<std::size_t>(c)].name)
                    << (rows == &byCursor ? " (query cursor)" : " (table recordset)");
            }
        }
    }
    if (byCursor.size() > std::size(kDates)) {
        EXPECT_EQ(CZVVariant(byCursor.back()[2]).GetStringValue(), u"23:59:59.9999999");
        EXPECT_EQ(CZVVariant(byCursor.back()[4]).GetStringValue(), u"2024-02-29 23:59:59.9999999");
    }

    WriteBothWaysAndCompare(source, kDateClause, kDateColumns, byRecordset, byCursor, u"id, d, t, t0, d2, d23, dt, sdt");
}

TEST_F(ExactValuesServerTest, DatetimeoffsetKeepsItsYearFractionAndOffset) {
    ZV_SKIP_REST_ON_STAND_IN(*m_c, "it converts no text to datetimeoffset");
    const char16_t* clause = u"id int NOT NULL PRIMARY KEY, o datetimeoffset(7) NULL, o0 datetimeoffset(0) NULL";
    const std::vector<ColumnSpec> cols = {{u"id", u"int", 0, 0}, {u"o", u"datetimeoffset"}, {u"o0", u"datetimeoffset"}};
    const std::u16string source = MakeTable(u"zvx_dto", clause);
    m_c->RunSQL(u"INSERT INTO [dbo].[" + source +
                u"] VALUES (1, '0001-01-01 00:00:00.0000001 +14:00', '0099-06-01 12:00:00 -03:30'), "
                u"(2, '9999-12-31 23:59:59.9999999 -14:00', '2024-02-29 23:59:59 +00:00'), (3, NULL, NULL)");
    GivenTable src(m_c.get(), u"dbo", source, cols, {{{u"id"}}});
    const auto byCursor = ReadByQueryCursor(source, 3);
    const auto byRecordset = ReadByRecordset(src, 3);
    ASSERT_EQ(byCursor.size(), 3u);
    for (const auto* rows : {&byCursor, &byRecordset}) {
        EXPECT_EQ(CZVVariant((*rows)[0][1]).GetStringValue(), u"0001-01-01 00:00:00.0000001 +14:00");
        EXPECT_EQ(CZVVariant((*rows)[0][2]).GetStringValue(), u"0099-06-01 12:00:00 -03:30");
        EXPECT_EQ(CZVVariant((*rows)[1][1]).GetStringValue(), u"9999-12-31 23:59:59.9999999 -14:00");
    }
    // Offsets are part of the value: compared as binary, not as instants.
    WriteBothWaysAndCompare(source, clause, cols, byRecordset, byCursor,
                            u"id, CAST(o AS varbinary(20)), CAST(o0 AS varbinary(20))");
}

// zvmssql query shows a layer value through the library's value text: a
// datetime with its milliseconds and its time also at midnight.
TEST_F(ExactValuesServerTest, TheValueTextShowsADatetimeAsStored) {
    ZVAdoRecordset rs;
    rs.Open(u"SELECT CAST('2024-02-29 23:59:59.997' AS datetime), CAST('2024-03-01' AS datetime), "
            u"CAST(0.1 AS float) + CAST(0.2 AS float), CAST('0001-01-01' AS date)",
            m_c->GetMSSQL(), adOpenForwardOnly, adLockReadOnly, adCmdText);
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(zv::ValueText(rs.GetValueRef(0)), u"2024-02-29 23:59:59.997");
    EXPECT_EQ(zv::ValueText(rs.GetValueRef(1)), u"2024-03-01 00:00:00");
    EXPECT_EQ(zv::ValueText(rs.GetValueRef(2)), u"0.30000000000000004");
    EXPECT_EQ(zv::ValueText(rs.GetValueRef(3)), u"0001-01-01");
}

}  // namespace
