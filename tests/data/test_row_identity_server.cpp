// How rows are found on a live server: pages after exact keys, updates that notice concurrent changes, deletes of exactly one row, two-part names, exact diff texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataTestSupport.h"
#include "data/LiveTableTest.h"
#include "data/WriteTestSupport.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "support/ServerEnv.h"

namespace {

using zvtest::Num;
using zvtest::Text;

class RowIdentityServerTest : public zvtest::LiveTableTest {
protected:
    // Reads every page of `table` (loaded from the catalog) and records the
    // tag column of each row read in a table of its own; the server then
    // says whether every row came exactly once.
    void ExpectEveryRowOnce(const std::u16string& name, unsigned pageSize) {
        const std::u16string table = u"[dbo].[" + name + u"]";
        std::u16string seenName;
        const std::u16string seen = MakeTable(u"zvpage_seen", u"tag int NOT NULL", &seenName);
        CZVMSSQLAzureTable live;
        live.Create(m_c->GetTableSet(), name, u"dbo", 0);
        const int tag = live.GetFieldIndexByName(u"tag");
        ASSERT_GE(tag, 0);
        CZVMSSQLAzureRecordset rs;
        rs.SetQuantizationParameters(pageSize);
        int pages = 0;
        for (int more = 1; more && pages < 1000; ++pages) {
            more = rs.GetNextRecordset(&live, nullptr, 1);
            for (; !rs.GetEOF(); rs.MoveNext())
                m_c->RunSQL(u"INSERT INTO " + seen + u" VALUES (" + rs.GetFieldValue(tag)->GetStringValue() + u")");
        }
        ASSERT_FALSE(rs.GetPagingColumns().empty()) << "the table must be read in pages";
        EXPECT_EQ(zvtest::Scalar(*m_c, u"SELECT COUNT(*) FROM (SELECT tag FROM " + table + u" EXCEPT SELECT tag FROM " +
                                           seen + u") x"),
                  u"0")
            << "rows never read";
        EXPECT_EQ(zvtest::Scalar(*m_c, u"SELECT COUNT(*) - COUNT(DISTINCT tag) FROM " + seen), u"0") << "rows read twice";
        EXPECT_EQ(zvtest::Scalar(*m_c, u"SELECT COUNT(*) FROM " + seen), zvtest::Scalar(*m_c, u"SELECT COUNT(*) FROM " + table));
    }

    // A table (id, v, n) holding the one row given, opened from the
    // catalog, its row the current one of the recordset.
    std::u16string OpenOneRow(const std::u16string& prefix, const std::u16string& row, CZVMSSQLAzureTable& live,
                              CZVMSSQLAzureRecordset& rs) {
        std::u16string name;
        const std::u16string table =
            MakeTable(prefix, u"id int NOT NULL PRIMARY KEY, v nvarchar(20) NULL, n int NULL", &name);
        m_c->RunSQL(u"INSERT INTO " + table + u" VALUES " + row);
        live.Create(m_c->GetTableSet(), name, u"dbo", 0);
        rs.GetNextRecordset(&live, nullptr, 0);
        return table;
    }

    // Edits one column of the current row, lets `change` run before the
    // Update, and expects the Update to refuse.
    static void ExpectUpdateRefusedAfter(CZVMSSQLAzureRecordset& rs, int column, CZVVariant value,
                                         const std::function<void()>& change) {
        ASSERT_EQ(rs.Edit(), 1);
        ASSERT_EQ(rs.SetFieldValue(column, &value), 1);
        change();
        EXPECT_THROW(rs.Update(1), CZVMSSQLAzureException);
        EXPECT_EQ(rs.IsEditMode(), 0);
    }

};

// ---- paging

struct PagingCase {
    const char* name;
    const char16_t* columns;  // the table's columns; a plain int column tag tells the rows apart
    const char16_t* rows;     // the VALUES list
    std::vector<unsigned> pageSizes;
};

class RowIdentityPagingServerTest : public RowIdentityServerTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(RowIdentityPagingServerTest, ReturnsEveryRowExactlyOnce) {
    const PagingCase& c = GetParam();
    std::u16string name;
    const std::u16string table = MakeTable(u"zvpage", c.columns, &name);
    m_c->RunSQL(u"INSERT INTO " + table + u" VALUES " + c.rows);
    for (unsigned size : c.pageSizes) ExpectEveryRowOnce(name, size);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RowIdentityPagingServerTest,
    ::testing::Values(
        // Neighbours that print alike with 15 digits (1 and 1.0000000000000002,
        // 0.3 and 0.30000000000000004) and the extremes of the type.
        PagingCase{"Float", u"k float NOT NULL PRIMARY KEY, tag int NOT NULL",
                   u"(1.0E0, 1), (1.0000000000000002E0, 2), (0.3E0, 3), (0.30000000000000004E0, 4), (0.1E0, 5), "
                   u"(1.0E0/3.0E0, 6), (2.0E0/3.0E0, 7), (1.0E-300, 8), (4.9406564584124654E-324, 9), "
                   u"(1.7976931348623157E308, 10), (-1.7976931348623157E308, 11), (0.0E0, 12), "
                   u"(-2.2250738585072014E-308, 13)",
                   {2, 3}},
        // The NULL sorts first; a page that ends on it must go on with every
        // value that is not NULL, the empty text included.
        PagingCase{"SingleNullableKey", u"k nvarchar(10) NULL UNIQUE, tag int NOT NULL",
                   u"(NULL, 1), (N'', 2), (N'a', 3), (N'b', 4), (N'c ', 5)", {1, 2}},
        PagingCase{"CompositeWithNullParts",
                   u"a int NULL, b float NULL, c nvarchar(10) NULL, tag int NOT NULL, UNIQUE (a, b, c)",
                   u"(NULL, NULL, NULL, 1), (NULL, NULL, N'x', 2), (NULL, 1.0E0, NULL, 3), (NULL, "
                   u"1.0000000000000002E0, N'', 4), (1, NULL, N'a', 5), (1, 0.3E0, N'a', 6), (1, "
                   u"0.30000000000000004E0, N'a', 7), (1, 0.30000000000000004E0, N'b', 8), (2, NULL, NULL, 9), (2, "
                   u"4.9406564584124654E-324, N'it''s', 10), (3, 1.7976931348623157E308, N'\u6771\u4eac', 11)",
                   {2, 3}},
        // Neighbours a millisecond or a microsecond apart.
        PagingCase{"Dates", u"d datetime NOT NULL, d2 datetime2(6) NOT NULL, tag int NOT NULL, UNIQUE (d, d2)",
                   u"('2024-02-29T23:59:59.997', '2024-02-29T23:59:59.999999', 1), ('2024-02-29T23:59:59.997', "
                   u"'2024-02-29T23:59:59.999998', 2), ('2024-02-29T23:59:59.993', '2024-01-01T00:00:00', 3), "
                   u"('2024-03-01T00:00:00', '2024-01-01T00:00:00.000001', 4), ('1753-01-01T00:00:00', "
                   u"'9999-12-31T23:59:59.999999', 5), ('9999-12-31T23:59:59.997', '1999-12-31T23:59:59.5', 6)",
                   {2}}),
    [](const ::testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

// ---- update

TEST_F(RowIdentityServerTest, AChangeFromAnotherSessionBetweenEditAndUpdateIsNeverOverwritten) {
    CZVMSSQLAzureTable live;
    CZVMSSQLAzureRecordset rs;
    const std::u16string table = OpenOneRow(u"zvupd_conc", u"(1, N'read', 1)", live, rs);
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant mine = Text(u"mine");
    rs.SetFieldValue(1, &mine);

    auto other = zvtest::Connect(m_env);
    other->RunSQL(u"UPDATE " + table + u" SET n = 99 WHERE id = 1");
    try {
        rs.Update(1);
        ADD_FAILURE() << "the update must notice the other session's change";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(e.GetErrMessage().find(u"changed or deleted since it was read"), std::u16string::npos)
            << zv::ToUtf8(e.GetErrMessage());
    }
    EXPECT_EQ(Count(table, u"id = 1 AND v = N'read' AND n = 99"), u"1") << "nothing was written";

    // Read again, the row is edited on top of the other change.
    rs.GetNextRecordset(&live, nullptr, 0);
    ASSERT_EQ(rs.GetFieldValue(2)->GetStringValue(), u"99");
    ASSERT_EQ(rs.Edit(), 1);
    rs.SetFieldValue(1, &mine);
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_EQ(Count(table, u"id = 1 AND v = N'mine' AND n = 99"), u"1");

    // Deleted by the other session: the update says so and writes nothing.
    ExpectUpdateRefusedAfter(rs, 1, Text(u"late"), [&] { other->RunSQL(u"DELETE FROM " + table + u" WHERE id = 1"); });
    EXPECT_EQ(Count(table, u"1 = 1"), u"0");
}

TEST_F(RowIdentityServerTest, ACaseOnlyChangeByAnotherSessionIsNoticedToo) {
    CZVMSSQLAzureTable live;
    CZVMSSQLAzureRecordset rs;
    const std::u16string table = OpenOneRow(u"zvupd_case", u"(1, N'abc', 1)", live, rs);
    // Equal under the case-insensitive collation, another value all the same.
    ExpectUpdateRefusedAfter(rs, 2, Num(u"2"), [&] { m_c->RunSQL(u"UPDATE " + table + u" SET v = N'ABC ' WHERE id = 1"); });
    EXPECT_EQ(Count(table, u"n = 1"), u"1");
}

// ---- delete

TEST_F(RowIdentityServerTest, AKeylessDeleteOfTwinsThatDifferOnlyInAMaxColumnRemovesTheCurrentOne) {
    std::u16string name;
    const std::u16string table = MakeTable(u"zvdel_twin", u"a int NULL, m nvarchar(max) NULL", &name);
    m_c->RunSQL(u"INSERT INTO " + table +
                u" VALUES (1, REPLICATE(CAST(N'x' AS nvarchar(max)), 5000) + N'a'), (1, REPLICATE(CAST(N'x' AS "
                u"nvarchar(max)), 5000) + N'b')");
    CZVMSSQLAzureTable live;
    live.Create(m_c->GetTableSet(), name, u"dbo", 0);
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&live, nullptr, 0);
    ASSERT_EQ(rs.GetEOF(), 0);
    rs.MoveNext();
    const std::u16string current = rs.GetFieldValue(1)->GetStringValue();
    ASSERT_EQ(current.size(), 5001u);
    EXPECT_EQ(rs.DeleteRecord(), 1);
    const std::u16string other = current.back() == u'a' ? u"b" : u"a";
    EXPECT_EQ(Count(table, u"1 = 1"), u"1");
    EXPECT_EQ(Count(table, u"RIGHT(m, 1) = N'" + other + u"' AND LEN(m) = 5001"), u"1") << "the other twin stays";

    // True twins cannot be told apart: nothing is removed, and the error says why.
    m_c->RunSQL(u"INSERT INTO " + table + u" SELECT a, m FROM " + table);
    rs.GetNextRecordset(&live, nullptr, 0);
    try {
        rs.DeleteRecord();
        ADD_FAILURE() << "twins must not be deleted";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(e.GetErrMessage().find(u"several rows hold its values"), std::u16string::npos) << zv::ToUtf8(e.GetErrMessage());
    }
    EXPECT_EQ(Count(table, u"1 = 1"), u"2");
}

TEST_F(RowIdentityServerTest, DeleteCountsItsOwnRowUnderNoCountAndBesideATrigger) {
    std::u16string name;
    const std::u16string table = MakeTable(u"zvdel_trig", u"id int NOT NULL PRIMARY KEY, note nvarchar(max) NULL", &name);
    std::u16string logName;
    const std::u16string log = MakeTable(u"zvdel_log", u"id int NULL", &logName);
    // A trigger that writes two rows for every deleted one, with its counts on.
    m_c->RunSQL(u"CREATE TRIGGER [dbo].[" + name + u"_d] ON " + table + u" AFTER DELETE AS BEGIN SET NOCOUNT OFF; INSERT INTO " +
                log + u" SELECT id FROM deleted UNION ALL SELECT id FROM deleted; END");
    m_c->RunSQL(u"INSERT INTO " + table + u" VALUES (1, N'a'), (2, N'b'), (3, N'c')");
    m_c->RunSQL(u"SET NOCOUNT ON");
    CZVMSSQLAzureTable live;
    live.Create(m_c->GetTableSet(), name, u"dbo", 0);
    CZVMSSQLAzureRecordset rs;
    rs.SetSort(0, 1);
    rs.GetNextRecordset(&live, nullptr, 0);
    rs.MoveNext();
    EXPECT_EQ(rs.DeleteRecord(), 1);
    EXPECT_EQ(Count(table, u"1 = 1"), u"2");
    EXPECT_EQ(Count(log, u"id = 2"), u"2");
    // Deleted behind the cursor's back: not found, and the row stays in the result.
    m_c->RunSQL(u"DELETE FROM " + table + u" WHERE id = 3");
    rs.MoveNext();
    ASSERT_EQ(rs.GetFieldValue(0)->GetStringValue(), u"3");
    EXPECT_THROW(rs.DeleteRecord(), CZVMSSQLAzureException);
    EXPECT_EQ(rs.GetFieldValue(0)->GetStringValue(), u"3");
    m_c->RunSQL(u"SET NOCOUNT OFF");
}

// ---- names

TEST_F(RowIdentityServerTest, AConnectionWithOnlyTheDatabaseItConnectsToUpdatesAndDeletes) {
    std::u16string name;
    const std::u16string table = MakeTable(u"zvname", u"id int NOT NULL PRIMARY KEY, v nvarchar(10) NULL", &name);
    m_c->RunSQL(u"INSERT INTO " + table + u" VALUES (1, N'a'), (2, N'b')");
    // As examples/list_tables.cpp fills its settings: SetDBName alone.
    CZVMSSQLAzureDatabaseConnectionInfo s = zvtest::SettingsFor(m_env, m_env.database);
    s.SetDatabaseName(u"");
    CZVMSSQLAzureDatabaseConnection connection;
    connection.Create(&s);
    CZVMSSQLAzureTable live;
    live.Create(connection.GetTableSet(), name, u"", 0);
    CZVMSSQLAzureRecordset rs;
    rs.SetSort(0, 1);
    rs.GetNextRecordset(&live, nullptr, 0);
    ASSERT_EQ(rs.Edit(), 1);
    CZVVariant v = Text(u"z");
    rs.SetFieldValue(1, &v);
    const std::u16string update = rs.getDiffQuery(qtUpdate);
    EXPECT_EQ(update.rfind(u"UPDATE [dbo].[" + name + u"] SET", 0), 0u) << zv::ToUtf8(update);
    EXPECT_EQ(rs.Update(1), 1);
    EXPECT_EQ(Count(table, u"id = 1 AND v = N'z'"), u"1");
    rs.MoveNext();
    EXPECT_EQ(rs.DeleteRecord(), 1);
    EXPECT_EQ(Count(table, u"1 = 1"), u"1");
}

// ---- synchronisation texts

TEST_F(RowIdentityServerTest, AKeylessDeleteTextReplayedTouchesOnlyItsRow) {
    std::u16string name;
    const std::u16string table = MakeTable(u"zvdiff", u"v nvarchar(10) NULL, w varchar(10) NULL", &name);
    m_c->RunSQL(u"INSERT INTO " + table + u" VALUES (N'A', 'x'), (N'a', 'x'), (N'A ', 'x'), (N'A', 'X'), (N'A%', 'x')");
    CZVMSSQLAzureTable live;
    live.Create(m_c->GetTableSet(), name, u"dbo", 0);
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&live, nullptr, 0);
    std::vector<std::u16string> texts;
    for (; !rs.GetEOF(); rs.MoveNext()) texts.push_back(rs.getDiffQuery(qtDelete));
    ASSERT_EQ(texts.size(), 5u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::u16string before = Count(table, u"1 = 1");
        m_c->RunSQL(texts[i]);
        EXPECT_EQ(std::stoi(zv::ToUtf8(Count(table, u"1 = 1"))), std::stoi(zv::ToUtf8(before)) - 1) << zv::ToUtf8(texts[i]);
    }
    EXPECT_EQ(Count(table, u"1 = 1"), u"0");
}

}  // namespace
