// zvmssql ddl, schema and create: the example description offline, and a schema copied into a second database.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "StructureDescriptions.h"
#include "ToolFixture.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "support/ToolRunner.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureIndex.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVDescriptionFile.h"
#include "support/ServerEnv.h"

namespace {

using namespace structure_test;

// The path is joined from adjacent literals, so ZV_TEST_DATA_DIR has to expand to a string
// literal.
const std::string kExample = ZV_TEST_DATA_DIR "/../../examples/shop.zvdb.json";

using zvtest::ToolRun;

using StructureTool = ToolTest;
// Its own suite name carries "Server", so that the test runs with the other
// live tests, one at a time (the stand-in fails a CREATE DATABASE that meets
// another session's catalog change: "tuple concurrently updated").
using StructureToolServer = ToolTest;

// Runs the tool with no server settings and compares positions in its output. Customers must come
// before Orders and Orders before OrderLines, with the foreign keys in batches of their own.
TEST_F(StructureTool, DdlPrintsTheExamplesBatchesReferencedTablesFirst) {
    ToolRun r = Tool("", "ddl '" + kExample + "'");
    ASSERT_EQ(r.rc, 0) << r.out;
    const auto customers = r.out.find("-- table [crm].[Customers]\nCREATE TABLE [crm].[Customers]");
    const auto orders = r.out.find("-- table [sales].[Orders]\n");
    const auto lines = r.out.find("-- table [sales].[OrderLines]\n");
    // The keys follow every table, so that any order of tables works.
    ASSERT_NE(r.out.find("-- foreign keys of [sales].[Orders]\n"), std::string::npos) << r.out;
    // A text that isn't found gives npos, the largest value, which would pass as "later". That is
    // why the heading's presence is asserted first.
    EXPECT_GT(r.out.find("-- foreign keys of [sales].[Orders]\n"), r.out.find("-- table [sales].[OrderLines]\n"))
        << r.out;
    ASSERT_NE(customers, std::string::npos) << r.out;
    ASSERT_NE(orders, std::string::npos) << r.out;
    ASSERT_NE(lines, std::string::npos) << r.out;
    EXPECT_LT(customers, orders);
    EXPECT_LT(orders, lines);
}

// A description can be saved and read and still be refused. The tool must then exit with 1, name
// the table, the index and the error, and print no CREATE TABLE at all.
TEST_F(StructureTool, DdlNamesEveryProblemAndPrintsNoBatch) {
    CZVMSSQLAzureDatabaseInfo db;
    db.SetVersion(u"Microsoft SQL Server 2019 ");
    auto* t = AddTable(db, u"T", u"dbo");
    // The 1 makes the column nullable, which a primary key doesn't allow.
    AddColumn(t, u"maybe", u"INT", 0, 1);
    AddIndex(t, u"PK", {u"maybe"}, 1, 1);
    db.BindMembers();
    const std::string file = folder + "/bad.json";
    // Saving through the library's own writer keeps the file well formed, so the refusal concerns
    // the primary key and not the file format.
    zv::structure::WriteDatabaseFile(db, zv::FromUtf8(file));
    ToolRun r = Tool("", "ddl '" + file + "'");
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("zvmssql: table T, index PK: teIndexColumns (4)"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("CREATE TABLE"), std::string::npos) << r.out;
    EXPECT_EQ(Tool("", "ddl '" + folder + "/missing.json'").rc, 1);
}

// What a table of one database looks like, to compare with another's.
std::vector<std::string> Shape(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& schema) {
    // The schema is chosen before the set is created, so that the set is filled for this schema.
    static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(c.GetDatabaseConnectionInfo())->SetSchema(schema);
    CZVMSSQLAzureTableSet* set = c.GetTableSet();
    set->Create(&c);
    // The names are collected first because each table is then loaded through the same set that
    // the loop walks over.
    std::vector<std::u16string> names;
    for (set->MoveFirst(); !set->GetEOF(); set->MoveNext()) names.push_back(set->GetTableName());
    std::vector<std::string> shape;
    for (const std::u16string& name : names) {
        CZVMSSQLAzureTable table;
        table.Create(set, name, schema, 0);
        std::string line = zv::ToUtf8(name) + ":";
        for (int i = 0; i < table.GetFieldCount(); ++i) {
            CZVField* f = table.GetField(i);
            // An identity column id INT adds " id int identity", and a nullable one ends in "
            // null". Lengths and defaults don't enter the text, so differences in them go
            // unnoticed here.
            line += " " + zv::ToUtf8(f->GetFieldName()) + " " + zv::ToUtf8(zv::ToLower(f->GetSQLType())) +
                    (f->GetNullable() ? " null" : "") + (f->GetAutoIncrement() ? " identity" : "");
        }
        for (int i = 0; i < table.GetIndexCount(); ++i) {
            CZVMSSQLAzureIndex* x = table.GetMSSQLIndex(i);
            // The primary key is tested first because such an index is marked unique as well. A
            // descending index on created adds " | index created desc".
            line += x->GetPrimaryKey() ? " | pk" : x->GetUnique() ? " | unique" : " | index";
            for (int k = 0; k < x->GetFieldCount(); ++k) {
                auto* e = static_cast<CZVMSSQLAzureIndexFieldInfo*>(x->GetIndexFieldInfo(k));
                line += " " + zv::ToUtf8(e->FieldName) + (e->GetOrder() ? "" : " desc");
            }
        }
        // Foreign keys are compared by number alone.
        line += " | keys " + std::to_string(table.GetForeignKeyCount());
        shape.push_back(line);
    }
    return shape;
}

// Copies in three steps: the example into the first database, that database into a file, and the
// file into the second database. The two databases are then compared schema by schema.
TEST_F(StructureToolServer, SchemaThenCreateReproducesTheTablesInASecondDatabase) {
    ZV_REQUIRE_SERVER(env);
    auto admin = zvtest::Connect(env);
    const std::u16string first = zvtest::UniqueName(u"zvcopya");
    const std::u16string second = zvtest::UniqueName(u"zvcopyb");
    admin->RunSQL(u"CREATE DATABASE " + zv::BracketName(first));
    admin->RunSQL(u"CREATE DATABASE " + zv::BracketName(second));
    const std::string server = zvtest::ToolEnvironment(env);
    const std::string file = folder + "/copy.json";
    const ToolRun created = Tool(server, "create '" + kExample + "' --database " + zv::ToUtf8(first));
    const ToolRun read = Tool(server, "schema --database " + zv::ToUtf8(first) + " --out '" + file + "'");
    const ToolRun copied = Tool(server, "create '" + file + "' --database " + zv::ToUtf8(second));
    // The checks from here on are EXPECTs. An ASSERT would leave the test at once and the two
    // databases would never be dropped.
    EXPECT_EQ(created.rc, 0) << created.out;
    EXPECT_EQ(read.rc, 0) << read.out;
    EXPECT_EQ(copied.rc, 0) << copied.out;
    EXPECT_NE(read.out.find("wrote 3 tables"), std::string::npos) << read.out;
    {
        // The inner block ends the life of both connections before the databases are dropped,
        // since SQL Server refuses to drop a database that is in use.
        auto a = std::make_unique<CZVMSSQLAzureDatabaseConnection>();
        auto sa = zvtest::SettingsFor(env, zv::ToUtf8(first));
        a->Create(&sa);
        auto b = std::make_unique<CZVMSSQLAzureDatabaseConnection>();
        auto sb = zvtest::SettingsFor(env, zv::ToUtf8(second));
        b->Create(&sb);
        for (const std::u16string schema : {u"crm", u"sales"}) {
            const auto shapeA = Shape(*a, schema);
            // Two empty lists would be equal too, so the first must contain tables for the
            // comparison to mean anything.
            EXPECT_FALSE(shapeA.empty()) << zv::ToUtf8(schema);
            EXPECT_EQ(shapeA, Shape(*b, schema)) << zv::ToUtf8(schema);
        }
    }
    // The drops go through admin, which was connected before either database existed.
    for (const std::u16string& database : {first, second})
        zvtest::DropWhileInUse([&] { admin->RunSQL(u"DROP DATABASE " + zv::BracketName(database)); });
}

}  // namespace
