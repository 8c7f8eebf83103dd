// Whole-database reading on a live server: set-based and table-by-table give the same description.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureQuery.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "dialect/ExampleDatabase.h"
#include "structure/DatabaseDump.h"
#include "structure/SchemaServerFixture.h"
#include "structure/ZVDatabaseReader.h"
#include "support/ServerEnv.h"

namespace {

using structure_test::Dump;

// Each reading is turned into text by Dump, so two ways of reading are compared as plain strings
// and a mismatch prints both. BuildDatabase fills the two schemas taken in SetUp, and Read goes
// through Reading so that the retry rule sits in one place. What a reading covers depends on state
// held outside its arguments: the schema chosen with UseSchema and the name set kept in Settings.
// A test must set both before it compares.
class DatabaseReaderServerTest : public structure_test::SchemaServerFixture {
protected:
    void SetUp() override {
        Open(u"zrd", 2);
        // The schemas are indexed only when both exist; otherwise a and b stay empty and nothing
        // is read past the end of the vector.
        if (schemas.size() == 2) {
            a = schemas[0];
            b = schemas[1];
        }
    }

    // The stand-in's catalog views fail a statement now and then while other
    // sessions create and drop tables ("relation ... does not exist"); a
    // reading there is tried again, up to three times. SQL Server's do not.
    template <class Work>
    std::string Reading(Work&& work) {
        // The loop has no end condition of its own: it leaves by the return or by the rethrow
        // below. Since work may be run again from its start, it must be repeatable and must not
        // build on a half-finished earlier attempt.
        for (int attempt = 1;; ++attempt) {
            try {
                return work();
            } catch (CZVMSSQLAzureException&) {
                if (attempt == 3 || !zvtest::IsStandIn(*c)) throw;
            }
        }
    }

    std::string Read(zv::ReadWay way, int withViews = 1, int namesOnly = 0) {
        zv::ReadOptions o;
        o.way = way;
        o.withViews = withViews;
        o.namesOnly = namesOnly;
        // The description is a temporary that dies at the end of this expression, so it is dumped
        // inside the lambda and only the text leaves it. A retry therefore repeats the reading and
        // the dump together.
        return Reading([&] { return Dump(zv::ReadDatabase(*c, o).get()); });
    }

    // Both ways, and the result of GetDatabaseInfo, are the same text.
    void ExpectBothWaysEqual(const std::string& what) {
        // The trace adds the caller's label to failures below, which would otherwise show only the
        // line in this helper and not which case was being compared.
        SCOPED_TRACE(what);
        // The table-by-table text is the reference for the two comparisons that include views.
        const std::string oneByOne = Read(zv::ReadWay::kTableByTable);
        EXPECT_EQ(Read(zv::ReadWay::kSetBased), oneByOne);
        EXPECT_EQ(Reading([&] { return Dump(c->GetDatabaseInfo(1, 0)); }), oneByOne);
        // With views off and names only, the text differs from the reference above, so both ways
        // are read afresh here.
        EXPECT_EQ(Read(zv::ReadWay::kSetBased, 0, 1), Read(zv::ReadWay::kTableByTable, 0, 1)) << "names only";
    }

    // A database of two schemas with every column type, composite and
    // descending indexes, self-referencing and cross-schema foreign keys, a
    // disabled one, a trigger and views.
    void BuildDatabase() {
        // One column for each type sends every type's length, precision and scale through both
        // ways of reading. The identity starts at 10 with a step of 5, so a seed and step of 1
        // cannot be mistaken for the real ones.
        Run(u"CREATE TABLE " + Q(a, u"alltypes") +
            u" (id int IDENTITY(10,5) PRIMARY KEY, c_bigint bigint, c_smallint smallint, c_tinyint tinyint, c_bit "
            u"bit, c_decimal decimal(12,3), c_numeric numeric(9,2), c_money money, c_smallmoney smallmoney, c_float "
            u"float, c_real real, c_date date, c_time time, c_datetime datetime DEFAULT getdate(), c_datetime2 "
            u"datetime2, c_smalldatetime smalldatetime, c_char char(5), c_varchar varchar(50) DEFAULT 'x', "
            u"c_varcharmax varchar(max), c_nchar nchar(5), c_nvarchar nvarchar(60) NOT NULL DEFAULT N'y', "
            u"c_nvarcharmax nvarchar(max), c_text text, c_ntext ntext, c_binary binary(8), c_varbinary "
            u"varbinary(40), c_varbinarymax varbinary(max), c_image image, c_guid uniqueidentifier, c_xml xml, "
            u"c_variant sql_variant, c_ts timestamp, c_computed AS (c_smallint * 2))");
        // This table comes before child, other and the views because their statements name it, and
        // a foreign key needs its target to exist.
        Run(u"CREATE TABLE " + Q(a, u"parent") + u" (id int PRIMARY KEY, code nvarchar(10) NOT NULL UNIQUE)");
        // The two-column primary key is what lets the self-reference be composite: up_id pairs
        // with id and up_part with part, in that order. A reading that pairs key columns wrongly
        // shows up here, which a one-column key could not reveal.
        Run(u"CREATE TABLE " + Q(a, u"child") +
            u" (id int NOT NULL, part int NOT NULL, parent_id int, code nvarchar(10), up_id int, up_part int, "
            u"PRIMARY KEY (id, part), CONSTRAINT " + zv::BracketName(a + u"_fk_parent") + u" FOREIGN KEY (parent_id) "
            u"REFERENCES " + Q(a, u"parent") + u" (id) ON DELETE CASCADE, CONSTRAINT " +
            zv::BracketName(a + u"_fk_self") + u" FOREIGN KEY (up_id, up_part) REFERENCES " + Q(a, u"child") +
            u" (id, part))");
        Run(u"CREATE INDEX " + zv::BracketName(a + u"_ix_desc") + u" ON " + Q(a, u"child") + u" (code DESC, part)");
        // NOCHECK switches the key off without dropping it, so it must still be read, but as not
        // enforced. The key to parent stays on, which gives the dump both states.
        Run(u"ALTER TABLE " + Q(a, u"child") + u" NOCHECK CONSTRAINT " + zv::BracketName(a + u"_fk_self"));
        // SQL Server wants CREATE TRIGGER and CREATE VIEW to be the first statement of their
        // batch, so each is sent with a Run of its own.
        Run(u"CREATE TRIGGER " + Q(a, u"child_trg") + u" ON " + Q(a, u"child") +
            u" AFTER INSERT AS BEGIN SET NOCOUNT ON; END");
        Run(u"CREATE TABLE " + Q(b, u"other") + u" (id int PRIMARY KEY, parent_id int CONSTRAINT " +
            zv::BracketName(b + u"_fk_cross") + u" REFERENCES " + Q(a, u"parent") + u" (id))");
        // The whole SELECT stands in parentheses and its literal holds a closing one. Code that
        // pairs parentheses without skipping quoted text would end the SELECT inside 'a)b'.
        Run(u"CREATE VIEW " + Q(a, u"v_parents") + u" AS (SELECT id, code, N'a)b' AS lit FROM " + Q(a, u"parent") +
            u")");
        Run(u"CREATE VIEW " + Q(a, u"v_join") + u" AS SELECT c.id, p.code FROM " + Q(a, u"child") + u" AS c JOIN " +
            Q(a, u"parent") + u" AS p ON p.id = c.parent_id");
    }

    std::u16string a, b;
};

TEST_F(DatabaseReaderServerTest, SetBasedAndTableByTableGiveTheSameDescription) {
    BuildDatabase();
    // Views are read by default, which the view facts in the list below rely on.
    const std::string schemaA = Read(zv::ReadWay::kSetBased);
    // The built facts are there at all (the comparison of two empty reads would pass too).
    for (const char* fact : {"table ", "column c_computed", "column c_variant", "DESC", "enforced=1",
                             "view v_parents", "N'a)b'", "identity=1"}) {
        EXPECT_NE(schemaA.find(fact), std::string::npos) << fact << " in\n" << schemaA;
    }
    ExpectBothWaysEqual("schema a");
    UseSchema(b);
    ExpectBothWaysEqual("schema b, its key into schema a");
}

TEST_F(DatabaseReaderServerTest, NameSetRestrictsBothWaysAlike) {
    BuildDatabase();
    // "Child" differs from "child" only in case: the name set is exact.
    for (const auto& names : std::vector<std::vector<std::u16string>>{
             {u"child", u"parent"}, {u"Child"}, {u"nothere", u"o'x]\"y"}}) {
        // Names add up in the settings, so the set of the previous round is cleared first. The
        // last set holds a quote, a bracket and a double quote, which break a statement that puts
        // names in unescaped.
        Settings()->ClearNames();
        for (const std::u16string& n : names) Settings()->AddName(n);
        ExpectBothWaysEqual("name set of " + std::to_string(names.size()));
    }
    Settings()->ClearNames();
    Settings()->AddName(u"child");
    const std::string onlyChild = Read(zv::ReadWay::kSetBased, 0);
    EXPECT_NE(onlyChild.find(".child src=child"), std::string::npos) << onlyChild;
    // The search is for the table's own heading, not the bare word: child has a parent_id column
    // and a key to parent, so "parent" may well appear in its description.
    EXPECT_EQ(onlyChild.find("parent src="), std::string::npos) << onlyChild;
}

// The description built by the test comes back from the server: the tables
// with their columns, keys and indexes, and a view with its SELECT.
TEST_F(DatabaseReaderServerTest, DatabaseInfoOfABuiltDatabaseEqualsItsDescription) {
    auto* orders = new CZVMSSQLAzureTableInfo();
    orders->SetName(u"orders");
    orders->SetTableSchema(a);
    dialect_test::AddColumn(orders, u"id", u"int", 0, 0);
    dialect_test::AddColumn(orders, u"customer", u"nvarchar", 40, 0);
    dialect_test::AddColumn(orders, u"placed", u"datetime", 0, 1);
    auto* pk = new CZVMSSQLAzureIndexInfo();
    pk->SetName(u"orders_pk");
    pk->SetPrimaryKey(1);
    pk->SetUnique(1);
    // The entry refers to the column by its ID, so the id column must already have been added to
    // the table.
    auto* entry = new CZVMSSQLAzureIndexFieldInfo(orders->GetFieldByName(u"id")->GetID(), 1, 0, 0);
    entry->FieldName = u"id";
    pk->fields.push_back(entry);
    orders->AddIndex(pk);
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> built(new CZVMSSQLAzureDatabaseInfo());
    // From here orders is reached through built, which has to stay alive until the comparisons
    // below are done.
    built->AddTable(orders);
    c->GetTableSet()->AddTableEx(orders, 1);
    CZVMSSQLAzureQuery view;
    // The view selects from orders, so it is written only after the table has been created.
    view.Create(c.get(), u"recent", u"SELECT id, customer FROM " + Q(a, u"orders") + u" WHERE placed > '2024-01-01'");
    view.SetDBConnection(c.get());
    view.Write();

    CZVDatabaseInfo* read = nullptr;
    // Reading expects a callable that returns text, so the lambda hands the pointer out through
    // read and returns an empty string that nobody uses.
    Reading([&] {
        read = c->GetDatabaseInfo(1, 0);
        return std::string();
    });
    ASSERT_EQ(read->tables.size(), 1u) << Dump(read);
    CZVTableInfo* t = read->tables[0];
    EXPECT_EQ(t->GetName(), u"orders");
    ASSERT_EQ(t->fields.size(), orders->fields.size()) << Dump(read);
    for (std::size_t i = 0; i < orders->fields.size(); ++i) {
        CZVFieldInfo* want = orders->fields[i];
        CZVFieldInfo* got = t->fields[i];
        EXPECT_EQ(got->GetName(), want->GetName());
        // Type names are compared without case, so a server spelling that differs only in case is
        // no failure.
        EXPECT_TRUE(zv::EqualsNoCase(got->GetSQLType(), want->GetSQLType())) << zv::ToUtf8(got->GetSQLType());
        EXPECT_EQ(got->GetNULLable(), want->GetNULLable()) << zv::ToUtf8(want->GetName());
        // The described column decides whether a length is compared; for types without one the
        // number carries no meaning.
        if (want->HaveLength()) {
            EXPECT_EQ(got->GetSQLLength(), want->GetSQLLength());
        }
    }
    CZVIndexInfo* key = t->GetPrimaryKeyIndex();
    ASSERT_NE(key, nullptr) << Dump(read);
    ASSERT_EQ(key->fields.size(), 1u);
    EXPECT_EQ(key->fields[0]->GetFieldName(), u"id");
    ASSERT_EQ(read->views.size(), 1u);
    EXPECT_EQ(read->views[0]->GetName(), u"recent");
    EXPECT_EQ(read->views[0]->GetSQL(), view.GetQueryInfo()->GetSQL());
    EXPECT_FALSE(read->GetVersion().empty());
    // The description is released last because orders was used as the expected side up to here.
    built.reset();
}

}  // namespace
