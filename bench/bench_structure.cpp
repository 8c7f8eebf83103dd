// Structure reading: statements sent per loaded table (scripted provider) and the time to load 200 tables from a server.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVCatalogQueries.h"
#include "support/ScriptedProvider.h"
#include "support/ServerEnv.h"

namespace {

namespace cat = zv::catalog;
using zvtest::ResultSet;

// Both the scripted and the server tables have columns c1 to c10. The indexes name c3 and c4 and
// the foreign key uses c2, so a value below 4 would leave them pointing at columns that do not
// exist.
constexpr int kColumns = 10;

// Pads to three digits, so 7 gives bench_t007 and the names of up to 1000 tables sort in the order
// of their numbers. Building, loading and dropping all go through here and so agree on the names.
std::u16string TableName(int i) { return zv::Format(u"bench_t%03d", i); }

// ------------------------------------------------- statements per table

// Scripts the catalog answers for one table of 10 columns, 2 indexes
// (primary key, descending composite) and 1 foreign key, in both ways.
void ScriptTable(zvtest::ScriptedProvider& p, const std::u16string& schema, const std::u16string& t) {
    // The column answer is registered once, while indexes and foreign keys get one set of answers
    // for the procedures and another for the views. The same script therefore serves whichever way
    // the connection is set to.
    ResultSet cols;
    cols.Column(u"TABLE_NAME", adVarWChar, 128).Column(u"DATA_TYPE", adVarWChar, 128).Column(u"COLUMN_NAME", adVarWChar, 128)
        .Column(u"IS_NULLABLE", adVarWChar, 3).Column(u"CHARACTER_MAXIMUM_LENGTH", adInteger)
        .Column(u"COLUMN_DEFAULT", adVarWChar, 400).Column(u"NUMERIC_PRECISION", adInteger)
        .Column(u"NUMERIC_SCALE", adInteger).Column(u"is_identity", adInteger).Column(u"seed_value", adVarWChar, 20)
        .Column(u"increment_value", adVarWChar, 20).Column(u"ORDINAL_POSITION", adInteger)
        .Column(u"computed_definition", adVarWChar, 400);
    for (int c = 1; c <= kColumns; ++c) {
        // The values are positional and must follow the order of the 13 Column calls above. Only
        // c1 answers NO for IS_NULLABLE, as it is the primary key column, and c also fills
        // ORDINAL_POSITION, so c4 is reported at position 4.
        cols.Row({ZVAdoValue(t), ZVAdoValue(u"int"), ZVAdoValue(zv::Format(u"c%d", c)), ZVAdoValue(c == 1 ? u"NO" : u"YES"),
                  ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue(10), ZVAdoValue(0), ZVAdoValue::Null(),
                  ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue(c), ZVAdoValue::Null()});
    }
    p.ExpectQuery(cat::ColumnsSQL(schema, t), cols);
    // Here the properties of an index come as one descriptive text. The words "clustered, unique,
    // primary key" state for pk what the next answer states as three separate flags.
    p.ExpectQuery(cat::HelpIndexSQL(schema, t),
                  ResultSet().Column(u"index_name", adVarWChar, 128).Column(u"index_description", adVarWChar, 210)
                      .Row({ZVAdoValue(u"pk"), ZVAdoValue(u"clustered, unique, primary key located on PRIMARY")})
                      .Row({ZVAdoValue(u"ix"), ZVAdoValue(u"nonclustered located on PRIMARY")}));
    // One row per index column, so ix takes two rows and their order gives the column order.
    // COLLATION 2 marks c3 as descending and 1 marks c4 as ascending, matching is_descending_key 1
    // and 0 in the views' answer.
    p.ExpectQuery(cat::IndexRowsetSQL(schema, t),
                  ResultSet().Column(u"INDEX_NAME", adVarWChar, 128).Column(u"PRIMARY_KEY", adBoolean)
                      .Column(u"UNIQUE", adBoolean).Column(u"CLUSTERED", adBoolean).Column(u"COLUMN_NAME", adVarWChar, 128)
                      .Column(u"COLLATION", adSmallInt)
                      .Row({ZVAdoValue(u"pk"), ZVAdoValue(1), ZVAdoValue(1), ZVAdoValue(1), ZVAdoValue(u"c1"), ZVAdoValue(1)})
                      .Row({ZVAdoValue(u"ix"), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(u"c3"), ZVAdoValue(2)})
                      .Row({ZVAdoValue(u"ix"), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(u"c4"), ZVAdoValue(1)}));
    // The procedures describe a foreign key in three answers: its name here, then its column
    // pairs, then its status. All three must carry the same name, fk, to be about one key.
    p.ExpectQuery(cat::ForeignKeyNamesSQL(schema, t),
                  ResultSet().Column(u"CONSTRAINT_NAME", adVarWChar, 128).Row({ZVAdoValue(u"fk")}));
    // The referenced column comes before the referencing one: c2 of this table points to c1 of
    // base in the same schema. The views' answer further down lists the two in the opposite order.
    p.ExpectQuery(cat::ForeignKeyColumnsSQL(schema, t),
                  ResultSet().Column(u"PKTABLE_OWNER", adVarWChar, 128).Column(u"PKTABLE_NAME", adVarWChar, 128)
                      .Column(u"PKCOLUMN_NAME", adVarWChar, 128).Column(u"FKCOLUMN_NAME", adVarWChar, 128)
                      .Column(u"UPDATE_RULE", adSmallInt).Column(u"DELETE_RULE", adSmallInt).Column(u"FK_NAME", adVarWChar, 128)
                      .Row({ZVAdoValue(schema), ZVAdoValue(u"base"), ZVAdoValue(u"c1"), ZVAdoValue(u"c2"), ZVAdoValue(1),
                            ZVAdoValue(1), ZVAdoValue(u"fk")}));
    p.ExpectQuery(cat::HelpConstraintSQL(schema, t),
                  ResultSet().Column(u"constraint_name", adVarWChar, 128).Column(u"status_enabled", adVarWChar, 8)
                      .Row({ZVAdoValue(u"fk"), ZVAdoValue(u"Enabled")}));
    // The views give everything about an index in one answer, again with a row per index column.
    // The rows of ix repeat its flags and differ in key_ordinal, direction and column: 1 is c3
    // descending, 2 is c4 ascending.
    ResultSet indexes;
    indexes.Column(u"table_name", adVarWChar, 128).Column(u"index_name", adVarWChar, 128).Column(u"is_unique", adBoolean)
        .Column(u"is_primary_key", adBoolean).Column(u"is_unique_constraint", adBoolean).Column(u"is_clustered", adInteger)
        .Column(u"key_ordinal", adSmallInt).Column(u"is_descending_key", adBoolean).Column(u"column_name", adVarWChar, 128)
        .Row({ZVAdoValue(t), ZVAdoValue(u"pk"), ZVAdoValue(1), ZVAdoValue(1), ZVAdoValue(0), ZVAdoValue(1), ZVAdoValue(1),
              ZVAdoValue(0), ZVAdoValue(u"c1")})
        .Row({ZVAdoValue(t), ZVAdoValue(u"ix"), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(1),
              ZVAdoValue(1), ZVAdoValue(u"c3")})
        .Row({ZVAdoValue(t), ZVAdoValue(u"ix"), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(0), ZVAdoValue(2),
              ZVAdoValue(0), ZVAdoValue(u"c4")});
    p.ExpectQuery(cat::IndexesFromViewsSQL(schema, t), indexes);
    // One row holds what the procedures spread over three answers. The key's state is a flag here,
    // is_disabled 0, where the constraint answer above has the text "Enabled".
    p.ExpectQuery(cat::ForeignKeysFromViewsSQL(schema, t),
                  ResultSet().Column(u"table_name", adVarWChar, 128).Column(u"fk_name", adVarWChar, 128)
                      .Column(u"is_disabled", adBoolean).Column(u"delete_action", adInteger).Column(u"update_action", adInteger)
                      .Column(u"referenced_schema", adVarWChar, 128).Column(u"referenced_table", adVarWChar, 128)
                      .Column(u"column_name", adVarWChar, 128).Column(u"referenced_column_name", adVarWChar, 128)
                      .Row({ZVAdoValue(t), ZVAdoValue(u"fk"), ZVAdoValue(0), ZVAdoValue(1), ZVAdoValue(1), ZVAdoValue(schema),
                            ZVAdoValue(u"base"), ZVAdoValue(u"c2"), ZVAdoValue(u"c1")}));
}

// Loads N scripted tables; counters: statements per table, members read.
void BM_StatementsPerTable(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    const auto way = static_cast<cat::Way>(state.range(1));
    // Both locals are declared before the connection, so they are destroyed after it and the
    // scripted provider stays in place for as long as the connection exists.
    auto provider = zvtest::ScriptedProvider::Create();
    auto installed = provider->Install();
    CZVMSSQLAzureDatabaseConnectionInfo settings;
    settings.SetHostName(u"scripted");
    settings.SetSchema(u"dbo");
    CZVMSSQLAzureDatabaseConnection connection;
    connection.Create(&settings);
    // Chosen before the first table is loaded, so that every statement counted below belongs to
    // one way.
    connection.SetCatalogWay(way);
    CZVMSSQLAzureTableSet set;
    set.Create(&connection);
    // Scripting happens before the timed loop, and its answers must serve all iterations, since
    // nothing is registered again inside it.
    for (int i = 0; i < tables; ++i) ScriptTable(*provider, u"dbo", TableName(i));
    std::size_t statements = 0;
    int members = 0;
    for (auto _ : state) {
        // The log is emptied for each iteration, so the count taken at its end covers one pass
        // over the tables and not the sum of all passes.
        provider->ClearStatements();
        for (int i = 0; i < tables; ++i) {
            CZVMSSQLAzureTable table;
            // A new table object is used for every load, so its construction and destruction are
            // part of the measured time.
            table.Create(&set, TableName(i), u"dbo", 0);
            members += table.GetFieldCount() + table.GetIndexCount() + table.GetForeignKeyCount();
        }
        statements = provider->StatementTexts().size();
    }
    // The statement count comes from the last pass alone and is divided by the tables only. The
    // member count has grown over all passes and must also be divided by the iterations; a
    // complete load gives 10 columns + 2 indexes + 1 key = 13.
    state.counters["statements_per_table"] = static_cast<double>(statements) / tables;
    state.counters["members_per_table"] =
        static_cast<double>(members) / (static_cast<double>(tables) * static_cast<double>(state.iterations()));
    state.SetLabel(way == cat::kWayViews ? "catalog views" : "catalog procedures");
}
// The product gives four runs, 1 and 200 tables for each way. Comparing the two sizes shows
// whether the statements per table stay the same as the number of tables grows.
BENCHMARK(BM_StatementsPerTable)
    ->ArgsProduct({{1, 200}, {cat::kWayProcedures, cat::kWayViews}})
    ->ArgNames({"tables", "way"})
    ->Unit(benchmark::kMillisecond);

// ------------------------------------------------- from a server

constexpr int kServerTables = 200;

// Owns the connection and the schema on the server for the whole run. After construction either
// skip holds a reason and there is no connection, or skip is empty and the tables exist; users
// must look at skip before touching connection.
struct ServerSchema {
    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> connection;
    std::u16string schema;
    std::string skip;

    ServerSchema() {
        auto env = zvtest::ServerFromEnvironment();
        if (!env) {
            skip = "no server configured (ZV_TEST_MSSQL_HOST ...)";
            return;
        }
        // The connection comes first and the schema name second. Drop does nothing while either is
        // missing, so it can be called in any state the constructor leaves behind.
        connection = zvtest::Connect(*env);
        schema = zvtest::UniqueName(u"zvbench");
        connection->RunSQL(u"CREATE SCHEMA " + zv::BracketName(schema));
        // The cast is unchecked and relies on the connection holding settings of this derived
        // type. The schema is set before the table set is created on the connection.
        static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection->GetDatabaseConnectionInfo())->SetSchema(schema);
        CZVMSSQLAzureTableSet* set = connection->GetTableSet();
        set->Create(connection.get());
        // bench_t000 .. bench_t199: c1 key, c2 referencing the table before
        // (the first one itself), c3 .. c10; an index over c3 DESC, c4.
        auto db = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
        db->SetVersion(u"Microsoft SQL Server 2019 ");
        for (int i = 0; i < kServerTables; ++i) {
            // The table is added to db before it has columns, and is filled through the pointer
            // afterwards. Nothing here deletes it or the objects added to it.
            auto* t = new CZVMSSQLAzureTableInfo();
            t->SetName(TableName(i));
            t->SetTableSchema(schema);
            db->AddTable(t);
            for (int c = 1; c <= kColumns; ++c) {
                auto* f = new CZVMSSQLAzureFieldInfo();
                f->SetName(zv::Format(u"c%d", c));
                // c3, c6 and c9 become NVARCHAR with length 40, the others INT with length 0. Thus
                // c1 and c2 are both INT, which the foreign key between them needs.
                f->SetSQLType(c % 3 == 0 ? u"NVARCHAR" : u"INT");
                f->SetSQLLength(c % 3 == 0 ? 40 : 0);
                // c1 must refuse NULL because it is the primary key column; all the others accept
                // it.
                f->SetNULLable(c == 1 ? 0 : 1);
                t->AddField(f);
            }
            // Adds an index to the current table t. Its columns are stored by field ID, looked up
            // by name without a check for a missing one, so the fields have to be added first. A
            // primary key is also marked unique.
            auto index = [&](const char16_t* name, int pk, std::vector<std::pair<const char16_t*, int>> cols) {
                auto* x = new CZVMSSQLAzureIndexInfo();
                x->SetName(name);
                x->SetPrimaryKey(pk);
                x->SetUnique(pk);
                for (const auto& [col, order] : cols) {
                    x->fields.push_back(new CZVMSSQLAzureIndexFieldInfo(t->GetFieldByName(col)->GetID(), order, 0, 0));
                }
                t->AddIndex(x);
            };
            index(u"PK", 1, {{u"c1", 1}});
            // In these pairs 0 means descending and 1 ascending, so IX runs over c3 descending and
            // then c4 ascending.
            index(u"IX", 0, {{u"c3", 0}, {u"c4", 1}});
            auto* key = new CZVMSSQLAzureForeignKeyInfo();
            key->SetName(zv::Format(u"FK_%03d", i));
            // Table 5 references bench_t004, and table 0 references itself because it has no
            // predecessor. A table therefore needs only tables with lower numbers to exist
            // already.
            key->SetReferencedTable(TableName(i == 0 ? 0 : i - 1));
            auto* pair = new CZVMSSQLAzureForeignKeyFieldInfo();
            pair->FieldName = u"c2";
            pair->ReferencedFieldName = u"c1";
            key->fields.push_back(pair);
            key->SetEnforceIntegrity(1);
            t->AddForeignKey(key);
        }
        // These two calls come once all tables, fields, indexes and keys are in place, and before
        // db->tables is walked to create them on the server.
        db->BindMembers();
        db->CollectObjects();
        try {
            // The tables are sent in ascending order, so the one a foreign key refers to is there
            // before the key is made.
            for (CZVTableInfo* t : db->tables) set->AddTableEx(t, 0);
        } catch (CZVMSSQLAzureException&) {
            // The destructor does not run for an object whose constructor throws, so the tables
            // made so far have to be dropped here before the error is passed on.
            Drop();
            throw;
        }
    }

    ~ServerSchema() { Drop(); }

    // Removes the tables and then the schema. A library error is printed and not thrown, because
    // this runs in the destructor, where a throw would end the program, and in the constructor's
    // handler, which still has to rethrow the first error.
    void Drop() {
        if (!connection || schema.empty()) return;
        // Each table's key references the one before it (the first its own
        // key), so dropping from the last table back needs no key dropped first.
        const std::u16string prefix = zv::BracketName(schema) + u".";
        try {
            for (int i = kServerTables - 1; i >= 0; --i) {
                // The existence test lets this work after a partial build: if creation stopped at
                // table 50, numbers 199 down to 50 are passed over. OBJECT_ID takes the name as a
                // text literal, DROP TABLE takes it as an identifier.
                connection->RunSQL(u"IF OBJECT_ID(" + zv::TextLiteral(prefix + zv::BracketName(TableName(i)), true) +
                                   u", N'U') IS NOT NULL DROP TABLE " + prefix + zv::BracketName(TableName(i)));
            }
            // Has to come last, since SQL Server refuses to drop a schema that still contains
            // objects.
            connection->RunSQL(u"DROP SCHEMA " + zv::BracketName(schema));
        } catch (CZVMSSQLAzureException& e) {
            std::fprintf(stderr, "cleanup of the benchmark schema failed: %s\n", zv::ToUtf8(e.GetErrString()).c_str());
        }
        // Cleared after success and after a reported error alike, so a second call, such as the
        // one from the destructor, returns at once.
        schema.clear();
    }
};

// Made by the first server benchmark that runs, dropped when main ends.
std::unique_ptr<ServerSchema> g_server;

// Walks the table set of the schema and loads every table with its
// columns, indexes and foreign keys.
void BM_LoadTablesFromServer(benchmark::State& state) {
    // The schema is built outside the timed loop. If building throws, g_server stays null and the
    // run is reported as skipped.
    if (!g_server) {
        try {
            g_server = std::make_unique<ServerSchema>();
        } catch (CZVMSSQLAzureException& e) {
            state.SkipWithError(zv::ToUtf8(u"making the tables failed: " + e.GetErrString()).c_str());
            return;
        }
    }
    // A filled skip means that connection is null, so this test has to stay ahead of the
    // dereference below.
    if (!g_server->skip.empty()) {
        state.SkipWithError(g_server->skip.c_str());
        return;
    }
    CZVMSSQLAzureDatabaseConnection& c = *g_server->connection;
    int loaded = 0;
    int members = 0;
    try {
    for (auto _ : state) {
        CZVMSSQLAzureTableSet* set = c.GetTableSet();
        // Creating the set again in each iteration puts the listing of the tables into the
        // measured time, together with their loading.
        set->Create(&c);
        std::vector<std::u16string> names;
        // The walk is finished and the names are copied before any table is loaded, so the set is
        // not moved while tables are being created from it.
        for (set->MoveFirst(); !set->GetEOF(); set->MoveNext()) names.push_back(set->GetTableName());
        for (const std::u16string& name : names) {
            CZVMSSQLAzureTable table;
            table.Create(set, name, g_server->schema, 0);
            members += table.GetFieldCount() + table.GetIndexCount() + table.GetForeignKeyCount();
        }
        loaded = static_cast<int>(names.size());
    }
    } catch (CZVMSSQLAzureException& e) {
        state.SkipWithError(zv::ToUtf8(u"loading failed: " + e.GetErrString()).c_str());
        return;
    }
    state.counters["tables"] = loaded;
    // members covers all iterations: 200 tables with 13 members over 3 iterations give 7800 / (200
    // x 3) = 13. An empty listing reports 0 and avoids a division by zero.
    state.counters["members_per_table"] =
        loaded ? static_cast<double>(members) / (static_cast<double>(loaded) * static_cast<double>(state.iterations())) : 0;
    // The way is read back from the connection because this benchmark does not choose one.
    state.SetLabel(c.GetCatalogWay() == cat::kWayViews ? "catalog views" : "catalog procedures");
}
// The fixed count keeps the run bounded: 3 iterations over 200 tables are 600 loads.
BENCHMARK(BM_LoadTablesFromServer)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Written out in place of BENCHMARK_MAIN because the library must be initialised before the
// benchmarks run and shut down after them.
int main(int argc, char** argv) {
    ZVMSSQLAzureInit(u"");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Dropping the schema needs a working connection, so it happens before ZVMSSQLAzureDestroy.
    // Left to the destruction of globals, it would run only after main had returned.
    g_server.reset();
    benchmark::Shutdown();
    ZVMSSQLAzureDestroy();
    return 0;
}
