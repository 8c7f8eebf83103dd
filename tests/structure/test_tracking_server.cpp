// Change tracking, views and functions on a live server: triggers record what changed, views read back whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "data/CZVMSSQLAzureRecordset.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureFunction.h"
#include "structure/CZVMSSQLAzureQuery.h"
#include "structure/CZVMSSQLAzureQuerySet.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVChangeTracking.h"
#include "structure/ZVTracking.h"
#include "structure/SchemaServerFixture.h"
#include "support/ServerEnv.h"

namespace {

// (state, pk_date_src, pk_date_dest)
using Entry = std::tuple<int, std::u16string, std::u16string>;
using Entries = std::vector<Entry>;

std::string Show(const Entries& entries) {
    std::string out;
    for (const auto& [state, key, old] : entries)
        out += "(" + std::to_string(state) + ", " + zv::ToUtf8(key) + ", " + zv::ToUtf8(old) + ") ";
    return out;
}

// A fresh schema of its own for every test, the connection's settings
// pointing at it.
class TrackingServerTest : public structure_test::SchemaServerFixture {
protected:
    void SetUp() override {
        Open(u"ztrk", 1);
        schema = schemas.empty() ? std::u16string() : schemas.front();
    }

    std::u16string Q(const std::u16string& table) { return SchemaServerFixture::Q(schema, table); }

    Entries History(const std::u16string& table) {
        Entries out;
        for (const zv::HistoryEntry& e : zv::ReadHistory(*c, u"", {table})) out.emplace_back(e.state, e.key, e.oldKey);
        std::sort(out.begin(), out.end());
        return out;
    }
    void ClearHistory() { Run(u"DELETE FROM " + Q(u"history_store")); }

    // A tracked table (k nvarchar(10) PRIMARY KEY, v int) whose key is in
    // the given collation, in a store of the library's.
    void TrackTextKeyTable(const std::u16string& table, const std::u16string& collation) {
        Run(u"CREATE TABLE " + Q(table) + u" (k nvarchar(10) COLLATE " + collation + u" PRIMARY KEY, v int)");
        zv::EnsureHistoryStore(*c);
        zv::InstallTracking(*c, table);
    }
    // The key text of such a table's row.
    static std::u16string K(const char16_t* text) { return u"<k>" + std::u16string(text) + u"</k>"; }

    int TriggerCount(const std::u16string& table) {
        CZVMSSQLAzureTable t;
        t.Create(c->GetTableSet(), table, schema, 1);
        int n = 0;
        for (const char16_t* f : {u"after_insert_%s", u"after_update_%s", u"after_drop_%s"}) {
            std::u16string name = zv::Format(f, table);
            n += t.IsExistTrigger(name);
        }
        return n;
    }

    std::u16string schema;
};

TEST_F(TrackingServerTest, SingleKeyInsertUpdateAndDeleteOfSeveralRows) {
    Run(u"CREATE TABLE " + Q(u"t1") + u" (id int PRIMARY KEY, v nvarchar(20))");
    EXPECT_TRUE(zv::EnsureHistoryStore(*c));
    EXPECT_FALSE(zv::EnsureHistoryStore(*c)) << "an existing store is kept";
    zv::InstallTracking(*c, u"t1");
    EXPECT_EQ(TriggerCount(u"t1"), 3);
    auto k = [](int id) { return u"<id>" + zv::FromUtf8(std::to_string(id)) + u"</id>"; };

    Run(u"INSERT INTO " + Q(u"t1") + u" (id, v) VALUES (1, N'a'), (2, N'b'), (3, N'c')");
    EXPECT_EQ(History(u"t1"), (Entries{{1, k(1), k(1)}, {1, k(2), k(2)}, {1, k(3), k(3)}})) << Show(History(u"t1"));

    ClearHistory();
    Run(u"UPDATE " + Q(u"t1") + u" SET v = N'x' WHERE id IN (1, 2)");
    EXPECT_EQ(History(u"t1"), (Entries{{2, k(1), k(1)}, {2, k(2), k(2)}})) << Show(History(u"t1"));

    // Several rows change their keys: the old keys are deleted, the new ones inserted.
    Run(u"UPDATE " + Q(u"t1") + u" SET id = id + 10 WHERE id IN (1, 2)");
    EXPECT_EQ(History(u"t1"), (Entries{{1, k(11), k(11)}, {1, k(12), k(12)}, {3, k(1), k(1)}, {3, k(2), k(2)}}))
        << Show(History(u"t1"));

    // One row changes its key: its entry follows it.
    Run(u"UPDATE " + Q(u"t1") + u" SET id = 4 WHERE id = 3");
    EXPECT_EQ(History(u"t1"),
              (Entries{{1, k(11), k(11)}, {1, k(12), k(12)}, {2, k(4), k(3)}, {3, k(1), k(1)}, {3, k(2), k(2)}}))
        << Show(History(u"t1"));

    // A row inserted since the last run and deleted leaves nothing; an
    // updated one a delete, and the key it moved from (3) a delete too.
    Run(u"DELETE FROM " + Q(u"t1") + u" WHERE id IN (11, 4)");
    EXPECT_EQ(History(u"t1"),
              (Entries{{1, k(12), k(12)}, {3, k(1), k(1)}, {3, k(2), k(2)}, {3, k(3), k(3)}, {3, k(4), k(4)}}))
        << Show(History(u"t1"));

    // A single row moved onto a key whose deletion is still recorded: the
    // other side still has that row, so it is updated there.
    Run(u"UPDATE " + Q(u"t1") + u" SET id = 1 WHERE id = 12");
    EXPECT_EQ(History(u"t1"), (Entries{{2, k(1), k(1)}, {3, k(2), k(2)}, {3, k(3), k(3)}, {3, k(4), k(4)}}))
        << Show(History(u"t1"));

    zv::RemoveTracking(*c, u"t1");
    EXPECT_EQ(TriggerCount(u"t1"), 0);
    ClearHistory();
    Run(u"INSERT INTO " + Q(u"t1") + u" (id) VALUES (50)");
    EXPECT_TRUE(History(u"t1").empty()) << "no triggers, no entries";
}

// Sequences of changes between two synchronisations. Rows 1, 2 and 3 are
// on both sides at the start; the entries must name every key whose row
// changed, so that replaying them (each named key's rows as the source has
// them now) brings a copy taken at the start level with the table.
struct TrackingSequence {
    const char* name;
    std::vector<const char16_t*> statements;  // %s is the table
    std::vector<std::tuple<int, int, int>> entries;  // (state, key, old key)
    const char* standInLacks = nullptr;              // why the stand-in cannot run it
};

const TrackingSequence kSequences[] = {
    // Deleted and inserted again: the other side still has the row, so the
    // insert is an update of it; the second delete then leaves a delete.
    {"DeleteInsertDelete",
     {u"DELETE FROM %s WHERE id = 1", u"INSERT INTO %s (id, v) VALUES (1, 10)", u"DELETE FROM %s WHERE id = 1"},
     {{3, 1, 1}}},
    {"DeleteInsert", {u"DELETE FROM %s WHERE id = 1", u"INSERT INTO %s (id, v) VALUES (1, 10)"}, {{2, 1, 1}}},
    {"InsertDelete", {u"INSERT INTO %s (id, v) VALUES (7, 70)", u"DELETE FROM %s WHERE id = 7"}, {}},
    {"InsertDeleteInsertDelete",
     {u"INSERT INTO %s (id, v) VALUES (7, 70)", u"DELETE FROM %s WHERE id = 7",
      u"INSERT INTO %s (id, v) VALUES (7, 71)", u"DELETE FROM %s WHERE id = 7"},
     {}},
    {"UpdateTwice", {u"UPDATE %s SET v = 11 WHERE id = 1", u"UPDATE %s SET v = 12 WHERE id = 1"}, {{2, 1, 1}}},
    {"UpdateThenDelete", {u"UPDATE %s SET v = 11 WHERE id = 1", u"DELETE FROM %s WHERE id = 1"}, {{3, 1, 1}}},
    {"KeyChangedAndBack", {u"UPDATE %s SET id = 5 WHERE id = 1", u"UPDATE %s SET id = 1 WHERE id = 5"}, {{2, 1, 1}}},
    // The old key of a moved row is still on the other side after the row
    // is deleted under its new key.
    {"KeyChangedThenDeleted", {u"UPDATE %s SET id = 5 WHERE id = 1", u"DELETE FROM %s WHERE id = 5"},
     {{3, 1, 1}, {3, 5, 5}}},
    {"KeyChangedOldKeyInsertedBothDeleted",
     {u"UPDATE %s SET id = 5 WHERE id = 1", u"INSERT INTO %s (id, v) VALUES (1, 10)", u"DELETE FROM %s WHERE id = 5",
      u"DELETE FROM %s WHERE id = 1"},
     {{3, 1, 1}, {3, 5, 5}}},
    {"ManyKeysChanged", {u"UPDATE %s SET id = id + 10 WHERE id IN (1, 2)"},
     {{1, 11, 11}, {1, 12, 12}, {3, 1, 1}, {3, 2, 2}}},
    {"ManyKeysChangedThenDeleted",
     {u"UPDATE %s SET id = id + 10 WHERE id IN (1, 2)", u"DELETE FROM %s WHERE id IN (11, 12)"},
     {{3, 1, 1}, {3, 2, 2}}},
    {"KeyChangedThenManyKeysChanged",
     {u"UPDATE %s SET id = 5 WHERE id = 1", u"UPDATE %s SET id = id + 10 WHERE id IN (5, 2)"},
     {{1, 12, 12}, {1, 15, 15}, {3, 1, 1}, {3, 2, 2}, {3, 5, 5}}},
    {"ManyKeysSwapped", {u"UPDATE %s SET id = 3 - id WHERE id IN (1, 2)"}, {{2, 1, 1}, {2, 2, 2}},
     "a primary key checked row by row inside one UPDATE (swapping two keys fails on a duplicate key)"},
    {"ManyKeysMovedOntoADeletedKeyThenDeleted",
     {u"DELETE FROM %s WHERE id = 1", u"UPDATE %s SET id = id - 1 WHERE id IN (2, 3)", u"DELETE FROM %s WHERE id = 1"},
     {{2, 2, 2}, {3, 1, 1}, {3, 3, 3}}},
    {"OneKeyMovedOntoADeletedKeyThenDeleted",
     {u"DELETE FROM %s WHERE id = 1", u"UPDATE %s SET id = 1 WHERE id = 2", u"DELETE FROM %s WHERE id = 1"},
     {{3, 1, 1}, {3, 2, 2}}},
};

TEST_F(TrackingServerTest, EverySequenceOfChangesLeavesEntriesThatReplayTheTable) {
    for (const TrackingSequence& seq : kSequences) {
        SCOPED_TRACE(seq.name);
        if (seq.standInLacks && zvtest::StandInLacks(*c, seq.standInLacks)) continue;
        const std::u16string name = u"s" + zv::FromUtf8(seq.name);
        const std::u16string t = Q(name), copy = Q(name + u"_copy"), h = Q(u"history_store");
        Run(u"CREATE TABLE " + t + u" (id int PRIMARY KEY, v int)");
        zv::EnsureHistoryStore(*c);
        zv::InstallTracking(*c, name);
        Run(u"INSERT INTO " + t + u" (id, v) VALUES (1, 1), (2, 2), (3, 3)");
        Run(u"SELECT * INTO " + copy + u" FROM " + t);
        ClearHistory();
        for (const char16_t* statement : seq.statements) Run(zv::Format(statement, t));

        Entries expected;
        auto k = [](int id) { return u"<id>" + zv::FromUtf8(std::to_string(id)) + u"</id>"; };
        for (const auto& [state, key, old] : seq.entries) expected.emplace_back(state, k(key), k(old));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(History(name), expected) << Show(History(name));

        // Replay onto the copy as a synchronisation does, and let the
        // server compare the two tables.
        const std::u16string keyText = u"N'<id>'+CAST(id AS NVARCHAR(400))+N'</id>'";
        const std::u16string named = u"(SELECT pk_date_src FROM " + h + u" WHERE table_name = " +
                                     zv::TextLiteral(name, true) + u" UNION SELECT pk_date_dest FROM " + h +
                                     u" WHERE table_name = " + zv::TextLiteral(name, true) + u")";
        c->RunSQL(u"DELETE FROM " + copy + u" WHERE " + keyText + u" IN " + named);
        c->RunSQL(u"INSERT INTO " + copy + u" SELECT * FROM " + t + u" WHERE " + keyText + u" IN " + named);
        EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM (SELECT * FROM " + t + u" EXCEPT SELECT * FROM " + copy +
                                         u") AS d"),
                  u"0");
        EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM (SELECT * FROM " + copy + u" EXCEPT SELECT * FROM " + t +
                                         u") AS d"),
                  u"0")
            << "the copy keeps a row the table no longer has";
    }
}

TEST_F(TrackingServerTest, CompositeKeyWithANullPartDatetimeAndUniqueidentifierKeys) {
    Run(u"CREATE TABLE " + Q(u"t2") + u" (a int NOT NULL, b nvarchar(10) NULL, v int, CONSTRAINT " +
        zv::BracketName(schema + u"_uq") + u" UNIQUE (a, b))");
    Run(u"CREATE TABLE " + Q(u"t3") + u" (at datetime PRIMARY KEY, v int)");
    Run(u"CREATE TABLE " + Q(u"t4") + u" (g uniqueidentifier PRIMARY KEY, v int)");
    zv::EnsureHistoryStore(*c);
    for (const char16_t* t : {u"t2", u"t3", u"t4"}) zv::InstallTracking(*c, t);

    const std::u16string k1 = u"<a>1</a><b/>";
    const std::u16string k2 = u"<a>2</a><b>x</b>";
    Run(u"INSERT INTO " + Q(u"t2") + u" (a, b, v) VALUES (1, NULL, 0), (2, N'x', 0)");
    EXPECT_EQ(History(u"t2"), (Entries{{1, k1, k1}, {1, k2, k2}})) << Show(History(u"t2"));
    ClearHistory();
    // The rows are paired on the key NULL-safely: the row with the NULL part is recorded too.
    Run(u"UPDATE " + Q(u"t2") + u" SET v = 6");
    EXPECT_EQ(History(u"t2"), (Entries{{2, k1, k1}, {2, k2, k2}})) << Show(History(u"t2"));
    Run(u"DELETE FROM " + Q(u"t2") + u" WHERE b IS NULL");
    EXPECT_EQ(History(u"t2"), (Entries{{2, k2, k2}, {3, k1, k1}})) << Show(History(u"t2"));

    // Keys 4 ms apart stay apart: the text keeps the milliseconds.
    Run(u"INSERT INTO " + Q(u"t3") + u" (at, v) VALUES ('2024-01-02T03:04:05.123', 1), ('2024-01-02T03:04:05.127', 2)");
    const Entries dates = History(u"t3");
    ASSERT_EQ(dates.size(), 2u) << Show(dates);
    EXPECT_NE(std::get<1>(dates[0]), std::get<1>(dates[1]));
    EXPECT_NE(std::get<1>(dates[0]).find(u".123"), std::u16string::npos) << Show(dates);

    Run(u"INSERT INTO " + Q(u"t4") + u" (g, v) VALUES ('6F9619FF-8B86-D011-B42D-00C04FC964FF', 1)");
    const Entries guids = History(u"t4");
    ASSERT_EQ(guids.size(), 1u);
    EXPECT_TRUE(zv::EqualsNoCase(std::get<1>(guids[0]), u"<g>{6F9619FF-8B86-D011-B42D-00C04FC964FF}</g>"))
        << Show(guids);
}

// A unique key (id, c) holds (7, NULL) and (7, ''): the store keeps one
// entry for each, whatever the statement does to them.
TEST_F(TrackingServerTest, NullAndEmptyTextKeyPartsAreTwoKeys) {
    Run(u"CREATE TABLE " + Q(u"tn") + u" (id int NOT NULL, c nvarchar(10) NULL, v int, CONSTRAINT " +
        zv::BracketName(schema + u"_uqn") + u" UNIQUE (id, c))");
    EXPECT_TRUE(zv::EnsureHistoryStore(*c));
    zv::InstallTracking(*c, u"tn");
    auto k = [](int id, const char16_t* text) {
        const std::u16string c = text ? u"<c>" + std::u16string(text) + u"</c>" : u"<c/>";
        return u"<id>" + zv::FromUtf8(std::to_string(id)) + u"</id>" + c;
    };
    auto rows = [&](const std::u16string& where) {
        return zvtest::Scalar(*c, u"SELECT COUNT(*) FROM " + Q(u"tn") + u" WHERE " + where);
    };

    Run(u"INSERT INTO " + Q(u"tn") + u" (id, c, v) VALUES (7, NULL, 0), (7, N'', 0), (8, N'x', 0)");
    EXPECT_EQ(rows(u"1 = 1"), u"3") << "the user's rows are all there";
    EXPECT_EQ(History(u"tn"), (Entries{{1, k(7, nullptr), k(7, nullptr)}, {1, k(7, u""), k(7, u"")},
                                       {1, k(8, u"x"), k(8, u"x")}}))
        << Show(History(u"tn"));

    ClearHistory();
    Run(u"UPDATE " + Q(u"tn") + u" SET v = 1");
    EXPECT_EQ(History(u"tn"), (Entries{{2, k(7, nullptr), k(7, nullptr)}, {2, k(7, u""), k(7, u"")},
                                       {2, k(8, u"x"), k(8, u"x")}}))
        << Show(History(u"tn"));

    // One row's key part becomes NULL: its entry follows it.
    ClearHistory();
    Run(u"UPDATE " + Q(u"tn") + u" SET c = NULL WHERE id = 8");
    EXPECT_EQ(History(u"tn"), (Entries{{2, k(8, nullptr), k(8, u"x")}})) << Show(History(u"tn"));

    // Several keys change at once: the NULL and the '' row each leave a
    // delete of the old key and an insert of the new one.
    ClearHistory();
    Run(u"UPDATE " + Q(u"tn") + u" SET id = id + 10 WHERE id = 7");
    EXPECT_EQ(History(u"tn"), (Entries{{1, k(17, nullptr), k(17, nullptr)}, {1, k(17, u""), k(17, u"")},
                                       {3, k(7, nullptr), k(7, nullptr)}, {3, k(7, u""), k(7, u"")}}))
        << Show(History(u"tn"));

    // Deleting the NULL row removes its own entry only: the '' row's stays.
    Run(u"DELETE FROM " + Q(u"tn") + u" WHERE id = 17 AND c IS NULL");
    EXPECT_EQ(rows(u"id = 17 AND c = N''"), u"1");
    EXPECT_EQ(History(u"tn"), (Entries{{1, k(17, u""), k(17, u"")}, {3, k(7, nullptr), k(7, nullptr)},
                                       {3, k(7, u""), k(7, u"")}}))
        << Show(History(u"tn"));
    Run(u"DELETE FROM " + Q(u"tn") + u" WHERE id = 8");
    EXPECT_EQ(History(u"tn"), (Entries{{1, k(17, u""), k(17, u"")}, {3, k(7, nullptr), k(7, nullptr)},
                                       {3, k(7, u""), k(7, u"")}, {3, k(8, nullptr), k(8, nullptr)}}))
        << Show(History(u"tn"));

    // The server agrees: every entry is a distinct key text, byte for byte.
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(DISTINCT CAST(pk_date_src AS VARBINARY(800))) FROM " +
                                     Q(u"history_store") + u" WHERE table_name = N'tn'"),
              u"4");
}

// Under a case-sensitive key 'B' and 'b' are two rows, and the store keeps
// an entry for each: no entry of one is taken for the other's.
TEST_F(TrackingServerTest, CaseTwinsOfACaseSensitiveKeyAreTwoKeys) {
    TrackTextKeyTable(u"tc", u"Latin1_General_CS_AS");
    auto k = K;

    Run(u"INSERT INTO " + Q(u"tc") + u" (k, v) VALUES (N'B', 0), (N'b', 0)");
    Run(u"INSERT INTO " + Q(u"tc") + u" (k, v) VALUES (N'A', 0)");
    Run(u"INSERT INTO " + Q(u"tc") + u" (k, v) VALUES (N'a', 0)");
    EXPECT_EQ(History(u"tc"), (Entries{{1, k(u"A"), k(u"A")}, {1, k(u"B"), k(u"B")}, {1, k(u"a"), k(u"a")},
                                       {1, k(u"b"), k(u"b")}}))
        << Show(History(u"tc"));
    // The server compares the bytes: one entry per row of the table.
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM " + Q(u"tc") + u" AS t WHERE NOT EXISTS (SELECT * FROM " +
                                     Q(u"history_store") + u" AS h WHERE h.table_name = N'tc' AND "
                                     u"CAST(h.pk_date_src AS VARBINARY(800)) = CAST(N'<k>' + t.k + N'</k>' AS "
                                     u"VARBINARY(800)))"),
              u"0");

    ClearHistory();
    Run(u"DELETE FROM " + Q(u"tc") + u" WHERE k = N'a'");
    Run(u"UPDATE " + Q(u"tc") + u" SET v = 1 WHERE k IN (N'A', N'b')");
    EXPECT_EQ(History(u"tc"), (Entries{{2, k(u"A"), k(u"A")}, {2, k(u"b"), k(u"b")}, {3, k(u"a"), k(u"a")}}))
        << Show(History(u"tc"));

    // A single row changes only the case of its key, onto the key whose
    // delete is recorded: the old key is deleted, the new one updated (the
    // other side still has the deleted row a).
    Run(u"UPDATE " + Q(u"tc") + u" SET k = N'a' WHERE k = N'A'");
    EXPECT_EQ(History(u"tc"), (Entries{{2, k(u"a"), k(u"a")}, {2, k(u"b"), k(u"b")}, {3, k(u"A"), k(u"A")}}))
        << Show(History(u"tc"));
    // One row moves to a key of other case that has no entry: its entry follows it.
    Run(u"UPDATE " + Q(u"tc") + u" SET k = N'c' WHERE k = N'b'");
    EXPECT_EQ(History(u"tc"), (Entries{{2, k(u"a"), k(u"a")}, {2, k(u"c"), k(u"b")}, {3, k(u"A"), k(u"A")}}))
        << Show(History(u"tc"));

    // Several rows change the case of their keys at once; B keeps its key.
    ClearHistory();
    Run(u"UPDATE " + Q(u"tc") + u" SET k = UPPER(k)");
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM " + Q(u"tc")), u"3");
    EXPECT_EQ(History(u"tc"), (Entries{{1, k(u"A"), k(u"A")}, {1, k(u"C"), k(u"C")}, {2, k(u"B"), k(u"B")},
                                       {3, k(u"a"), k(u"a")}, {3, k(u"c"), k(u"c")}}))
        << Show(History(u"tc"));
}

// Under a case-insensitive key 'a' and 'A' are one row, but two key texts:
// an update that changes only the case of keys records the new texts, also
// onto a text whose entry is still recorded.
TEST_F(TrackingServerTest, KeysTheTableHoldsEqualButWrittenOtherwiseMoveTheirEntries) {
    TrackTextKeyTable(u"ti", u"Latin1_General_CI_AS");
    auto k = K;

    Run(u"INSERT INTO " + Q(u"ti") + u" (k, v) VALUES (N'a', 0), (N'b', 0), (N'c', 0)");
    Run(u"UPDATE " + Q(u"ti") + u" SET k = UPPER(k) WHERE k IN (N'a', N'b')");
    EXPECT_EQ(History(u"ti"), (Entries{{1, k(u"A"), k(u"A")}, {1, k(u"B"), k(u"B")}, {1, k(u"c"), k(u"c")}}))
        << Show(History(u"ti"));

    ClearHistory();
    Run(u"DELETE FROM " + Q(u"ti") + u" WHERE k = N'A'");
    Run(u"INSERT INTO " + Q(u"ti") + u" (k, v) VALUES (N'a', 1)");
    EXPECT_EQ(History(u"ti"), (Entries{{1, k(u"a"), k(u"a")}, {3, k(u"A"), k(u"A")}})) << Show(History(u"ti"));
    // One row back to the spelling whose delete is recorded (an update of
    // the row the other side has), then several.
    Run(u"UPDATE " + Q(u"ti") + u" SET k = N'A' WHERE k = N'a'");
    EXPECT_EQ(History(u"ti"), (Entries{{2, k(u"A"), k(u"A")}})) << Show(History(u"ti"));
    Run(u"UPDATE " + Q(u"ti") + u" SET k = LOWER(k)");
    // The keys whose text changed are a delete of the old text and an insert
    // of the new one; c kept its text.
    EXPECT_EQ(History(u"ti"), (Entries{{1, k(u"a"), k(u"a")}, {1, k(u"b"), k(u"b")}, {2, k(u"c"), k(u"c")},
                                       {3, k(u"A"), k(u"A")}, {3, k(u"B"), k(u"B")}}))
        << Show(History(u"ti"));
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM " + Q(u"ti")), u"3");
}

// A store the host made from the connection's descriptions with AddTableEx,
// as every store was made before its key texts were binary: it is kept as
// it is, and tracks as before every table whose key it compares as the
// table does; a case-sensitive key gets no triggers rather than ones that
// would fail its users' statements.
TEST_F(TrackingServerTest, AStoreMadeBeforeKeepsWorking) {
    std::unique_ptr<CZVTableInfo> store(c->CreateHistoryStoreTableInfo());
    for (auto make : {&CZVMSSQLAzureDatabaseConnection::CreateTimeMarkFieldInfo,
                      &CZVMSSQLAzureDatabaseConnection::CreateRecordStateFieldInfo,
                      &CZVMSSQLAzureDatabaseConnection::CreateTableNameFieldInfo,
                      &CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeySrcDataFieldInfo,
                      &CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeyDestDataFieldInfo})
        store->AddField((c.get()->*make)());
    CZVIndexInfo* key = c->CreatePrimaryKeyIndexInfo();
    for (const char16_t* column : {u"table_name", u"pk_date_src"}) {
        CZVIndexFieldInfo* entry = c->CreateIndexFieldInfo();
        entry->FieldName = column;
        entry->SetFieldID(store->GetFieldByName(column)->GetID());
        key->fields.push_back(entry);
    }
    store->AddIndex(key);
    ASSERT_EQ(c->GetTableSet()->AddTableEx(store.get(), 0), 1);
    const std::u16string collation = u"SELECT collation_name FROM sys.columns WHERE object_id = OBJECT_ID(" +
                                     zv::TextLiteral(Q(u"history_store"), true) + u") AND name = N'pk_date_src'";
    const std::u16string before = zvtest::Scalar(*c, collation);
    EXPECT_FALSE(zv::EnsureHistoryStore(*c));
    EXPECT_EQ(zvtest::Scalar(*c, collation), before) << "the store is left as it was";

    Run(u"CREATE TABLE " + Q(u"ti") + u" (k nvarchar(10) PRIMARY KEY, v int)");
    Run(u"CREATE TABLE " + Q(u"tn") + u" (id int NOT NULL, c nvarchar(10) NULL, CONSTRAINT " +
        zv::BracketName(schema + u"_uqo") + u" UNIQUE (id, c))");
    Run(u"CREATE TABLE " + Q(u"tcs") + u" (k nvarchar(10) COLLATE Latin1_General_CS_AS PRIMARY KEY)");
    zv::InstallTracking(*c, u"ti");
    zv::InstallTracking(*c, u"tn");
    EXPECT_THROW(zv::InstallTracking(*c, u"tcs"), CZVMSSQLAzureException);
    EXPECT_EQ(TriggerCount(u"tcs"), 0);
    Run(u"INSERT INTO " + Q(u"tcs") + u" (k) VALUES (N'B'), (N'b')");

    Run(u"INSERT INTO " + Q(u"ti") + u" (k, v) VALUES (N'A', 0), (N'b', 0)");
    Run(u"UPDATE " + Q(u"ti") + u" SET v = 1 WHERE k = N'b'");
    Run(u"DELETE FROM " + Q(u"ti") + u" WHERE k = N'A'");
    EXPECT_EQ(History(u"ti"), (Entries{{1, u"<k>b</k>", u"<k>b</k>"}})) << Show(History(u"ti"));
    // Keys the table holds equal but written otherwise (trailing blanks do
    // not count in comparisons): the entries move to the new texts.
    Run(u"INSERT INTO " + Q(u"ti") + u" (k, v) VALUES (N'c', 0)");
    Run(u"UPDATE " + Q(u"ti") + u" SET k = k + N' '");
    EXPECT_EQ(History(u"ti"), (Entries{{1, u"<k>b </k>", u"<k>b</k>"}, {1, u"<k>c </k>", u"<k>c</k>"}}))
        << Show(History(u"ti"));
    // NULL and '' are two keys in this store too.
    Run(u"INSERT INTO " + Q(u"tn") + u" (id, c) VALUES (7, NULL), (7, N'')");
    EXPECT_EQ(History(u"tn"), (Entries{{1, u"<id>7</id><c/>", u"<id>7</id><c/>"},
                                       {1, u"<id>7</id><c></c>", u"<id>7</id><c></c>"}}))
        << Show(History(u"tn"));
}

// A synchronisation replays a delete from its history entry: the key text
// read back gives the row its key values, NULL parts included, and the
// recordset's DELETE text of that row removes it, and only it, from a copy.
TEST_F(TrackingServerTest, DeleteTextsOfHistoryEntriesFindTheirRowsWithNullKeyParts) {
    const std::u16string columns = u" (id int NOT NULL, c nvarchar(10) NULL, v int, CONSTRAINT ";
    Run(u"CREATE TABLE " + Q(u"src") + columns + zv::BracketName(schema + u"_uqs") + u" UNIQUE (id, c))");
    Run(u"CREATE TABLE " + Q(u"dst") + columns + zv::BracketName(schema + u"_uqd") + u" UNIQUE (id, c))");
    const std::u16string rows = u" (id, c, v) VALUES (7, NULL, 1), (7, N'', 2), (8, N'x', 3), (8, NULL, 4)";
    Run(u"INSERT INTO " + Q(u"src") + rows);
    Run(u"INSERT INTO " + Q(u"dst") + rows);
    zv::EnsureHistoryStore(*c);
    zv::InstallTracking(*c, u"src");
    Run(u"DELETE FROM " + Q(u"src") + u" WHERE (id = 7 AND c IS NULL) OR (id = 8 AND c = N'x')");

    CZVMSSQLAzureTable source;
    source.Create(c->GetTableSet(), u"src", schema, 0);
    const zv::TrackedTable tracked{schema, u"src", source.GetTableInfo()};
    CZVMSSQLAzureTable target;
    target.Create(c->GetTableSet(), u"dst", schema, 0);
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&target, nullptr, 0);
    const Entries entries = History(u"src");
    ASSERT_EQ(entries.size(), 2u) << Show(entries);
    for (const auto& [state, key, old] : entries) {
        ASSERT_EQ(state, 3);
        std::vector<CZVVariant> values = zv::TrackingKeyValues(key, tracked);
        ASSERT_EQ(rs.AddNew(), 1);
        for (int i = 0; i < 2; ++i) ASSERT_EQ(rs.SetFieldValue(i, &values[i]), 1) << zv::ToUtf8(key);
        const std::u16string remove = rs.getDiffQuery(qtDelete);
        rs.Update(0);
        Run(remove);
    }
    // The server compares the two tables: the same rows, both ways.
    for (const auto& [a, b] : {std::pair{u"src", u"dst"}, std::pair{u"dst", u"src"}})
        EXPECT_EQ(zvtest::Scalar(*c, zv::Format(u"SELECT COUNT(*) FROM (SELECT id, CAST(c AS VARBINARY(20)) AS c, v "
                                                u"FROM %s EXCEPT SELECT id, CAST(c AS VARBINARY(20)), v FROM %s) AS d",
                                                Q(a), Q(b))),
                  u"0");
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT COUNT(*) FROM " + Q(u"dst")), u"2");
}

// A table is named as the server names it: in a case-insensitive database
// ORDERS is the table Orders, whose triggers and entries keep its spelling.
TEST_F(TrackingServerTest, TablesAreFoundAsTheServerComparesTheirNames) {
    Run(u"CREATE TABLE " + Q(u"Orders") + u" (id int PRIMARY KEY)");
    Run(u"CREATE TABLE " + Q(u"other") + u" (id int PRIMARY KEY)");
    zv::EnsureHistoryStore(*c);
    if (zvtest::Scalar(*c, u"SELECT CASE WHEN N'a' = N'A' THEN 1 ELSE 0 END") != u"1")
        GTEST_SKIP() << "the database compares names case-sensitively";
    zv::InstallTracking(*c, u"ORDERS");
    zv::InstallTracking(*c, u"other");
    EXPECT_EQ(TriggerCount(u"Orders"), 3);
    Run(u"INSERT INTO " + Q(u"Orders") + u" (id) VALUES (1)");
    Run(u"INSERT INTO " + Q(u"other") + u" (id) VALUES (2)");
    const std::vector<zv::HistoryEntry> entries = zv::ReadHistory(*c, u"", {u"orders"});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].table, u"Orders");
    EXPECT_EQ(entries[0].key, u"<id>1</id>");
    EXPECT_EQ(zv::ReadHistory(*c, u"2000-01-01", {u"OTHER", u"orders"}).size(), 2u);
    EXPECT_EQ(zv::RemoveTracking(*c, u"orders"), 3);
    EXPECT_EQ(TriggerCount(u"Orders"), 0);
    EXPECT_EQ(zv::RemoveTracking(*c, u"orders"), 0) << "no longer tracked";
}

TEST_F(TrackingServerTest, TablesThatCannotBeTrackedGetNoTriggers) {
    Run(u"CREATE TABLE " + Q(u"nokey") + u" (a int, b int)");
    Run(u"CREATE TABLE " + Q(u"wide") + u" (k nvarchar(450) PRIMARY KEY)");
    EXPECT_THROW(zv::InstallTracking(*c, u"nokey"), CZVMSSQLAzureException) << "no history store yet";
    zv::EnsureHistoryStore(*c);
    EXPECT_THROW(zv::InstallTracking(*c, u"nokey"), CZVMSSQLAzureException) << "no key";
    EXPECT_THROW(zv::InstallTracking(*c, u"wide"), CZVMSSQLAzureException) << "keys longer than the store holds";
    EXPECT_THROW(zv::InstallTracking(*c, u"missing"), CZVMSSQLAzureException);
    EXPECT_EQ(TriggerCount(u"nokey"), 0);
    EXPECT_EQ(TriggerCount(u"wide"), 0);
    Run(u"INSERT INTO " + Q(u"nokey") + u" VALUES (1, 1)");
}

TEST_F(TrackingServerTest, ViewWithALongDefinitionAndALiteralReadsBackWhole) {
    Run(u"CREATE TABLE " + Q(u"base") + u" (a int PRIMARY KEY)");
    std::u16string select = u"SELECT N'x)y''z' AS lit";
    for (int i = 0; i < 400; ++i) select += zv::Format(u", a AS c%04d", i);
    select += u" FROM " + Q(u"base");
    ASSERT_GT(select.size(), 4000u);
    CZVMSSQLAzureQuery view;
    view.Create(c.get(), u"long view", select);
    view.SetDBConnection(c.get());
    view.Write();

    CZVMSSQLAzureQuerySet* views = c->GetQuerySet();
    views->Create(c.get());
    ASSERT_EQ(views->MoveTo(u"long view"), 1);
    EXPECT_EQ(views->GetQueryDefinition(), select);
    EXPECT_EQ(views->GetQueryDefinitionByQueryName(u"no such view"), u"");

    if (!zvtest::StandInLacks(*c, "sp_rename needs @objtype and does not find schema-qualified views")) {
        EXPECT_EQ(views->RenameQuery(u"long view", u"renamed", 1), 1);
        EXPECT_EQ(views->MoveTo(u"renamed"), 1);
    }
    EXPECT_EQ(views->RemoveQuery(views->GetQueryName(), 1), 1);
    EXPECT_EQ(views->GetEOF(), 1) << "the schema has no view left";
}

TEST_F(TrackingServerTest, PlaceholderFunctionIsReplacedInItsSchema) {
    CZVMSSQLAzureFunction f;
    f.SetName(u"zv fn");
    f.SetDBConnection(c.get());
    f.Write();
    f.Write();  // replaces the one it made
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT CASE WHEN " + Q(u"zv fn") + u"() IS NULL THEN 1 ELSE 0 END"), u"1");
}

}  // namespace
