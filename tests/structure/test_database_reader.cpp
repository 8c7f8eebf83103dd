// Whole-database reading over scripted catalog results: the description tree, the statement count, the name set as data.

#include <gtest/gtest.h>

#include "dialect/CZVMSSQLAzureQueryInfo.h"

#include "dialect/CZVMSSQLAzureIndexInfo.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdoConstants.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/DatabaseDump.h"
#include "structure/ZVCatalogQueries.h"
#include "structure/ZVCatalogSetQueries.h"
#include "structure/StructureScriptedSupport.h"
#include "support/ScriptedProvider.h"

using structure_test::Texts;
using zvtest::ResultSet;

namespace {

ZVAdoValue V(const char16_t* text) { return text ? ZVAdoValue(text) : ZVAdoValue::Null(); }
ZVAdoValue N(int n) { return ZVAdoValue(n); }

class DatabaseReaderTest : public structure_test::ScriptedStructureTest {
protected:
    void SetUp() override {
        ScriptedStructureTest::SetUp();
        UseSchema(u"sales");
        connection.GetTableSet();  // made and bound on first use
        ScriptCatalog();
        provider->ClearStatements();
    }

    CZVMSSQLAzureDatabaseConnectionInfo* Settings() {
        return static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo());
    }

    // sales.Customers (id PK, name) and sales.Orders (id PK, customer_id ->
    // Customers), and a table "orders" whose name differs only in case; two
    // views. The same rows answer the statements narrowed to a name set, as
    // a server comparing without case would.
    void ScriptCatalog() {
        ResultSet tables;
        tables.Column(u"TABLE_NAME", adVarWChar, 128).Column(u"TABLE_SCHEMA", adVarWChar, 128);
        for (const char16_t* t : {u"Customers", u"Orders", u"orders"}) tables.Row({V(t), V(u"sales")});
        ResultSet columns;
        for (const char16_t* c : {u"TABLE_NAME", u"DATA_TYPE", u"COLUMN_NAME", u"IS_NULLABLE", u"COLUMN_DEFAULT",
                                  u"computed_definition", u"collation_name", u"default_definition", u"default_name"})
            columns.Column(c, adVarWChar, 128);
        for (const char16_t* c : {u"CHARACTER_MAXIMUM_LENGTH", u"NUMERIC_PRECISION", u"NUMERIC_SCALE", u"is_identity",
                                  u"seed_value", u"increment_value", u"ORDINAL_POSITION", u"is_persisted",
                                  u"DATETIME_PRECISION"})
            columns.Column(c, adInteger);
        auto column = [&](const char16_t* table, const char16_t* type, const char16_t* name, const char16_t* null,
                          int length, int identity, int ordinal, const char16_t* collation = nullptr,
                          int datetimePrecision = -1) {
            // The identity settings, computed definitions and defaults come
            // from their own statements.
            (void)identity;
            columns.Row({V(table), V(type), V(name), V(null), V(nullptr), V(nullptr), V(collation), V(nullptr), V(nullptr),
                         N(length), N(0), N(0), ZVAdoValue::Null(), ZVAdoValue::Null(), ZVAdoValue::Null(), N(ordinal),
                         ZVAdoValue::Null(), datetimePrecision < 0 ? ZVAdoValue::Null() : N(datetimePrecision)});
        };
        column(u"Customers", u"int", u"id", u"NO", 0, 1, 1);
        column(u"Customers", u"nvarchar", u"name", u"YES", 80, 0, 2);
        column(u"Orders", u"int", u"id", u"NO", 0, 0, 1);
        column(u"Orders", u"int", u"customer_id", u"YES", 0, 0, 2);
        column(u"Orders", u"varchar", u"code", u"NO", 10, 0, 3, u"Latin1_General_CS_AS");
        column(u"Orders", u"datetime2", u"placed", u"YES", 0, 0, 4, nullptr, 0);
        column(u"Orders", u"int", u"twice", u"YES", 0, 0, 5);
        column(u"orders", u"int", u"n", u"NO", 0, 0, 1);
        ResultSet identity;
        identity.Column(u"TABLE_NAME", adVarWChar, 128).Column(u"COLUMN_NAME", adVarWChar, 128);
        identity.Column(u"is_identity", adInteger).Column(u"seed_value", adInteger).Column(u"increment_value", adInteger);
        identity.Row({V(u"Customers"), V(u"id"), N(1), N(100), N(5)});
        ResultSet computed;
        computed.Column(u"TABLE_NAME", adVarWChar, 128).Column(u"COLUMN_NAME", adVarWChar, 128);
        computed.Column(u"computed_definition", adVarWChar, 400).Column(u"is_persisted", adInteger);
        computed.Row({V(u"Orders"), V(u"twice"), V(u"([customer_id]*(2))"), N(1)});
        ResultSet defaults;
        defaults.Column(u"TABLE_NAME", adVarWChar, 128).Column(u"COLUMN_NAME", adVarWChar, 128);
        defaults.Column(u"default_definition", adVarWChar, 4000).Column(u"default_name", adVarWChar, 128);
        defaults.Row({V(u"Orders"), V(u"code"), V(u"(NEXT VALUE FOR [sales].[codes])"), V(u"DF_Orders_Code")});
        ResultSet checks;
        for (const char16_t* c : {u"table_name", u"check_name", u"definition"}) checks.Column(c, adVarWChar, 128);
        checks.Column(u"is_disabled", adInteger);
        checks.Row({V(u"Orders"), V(u"CK_Orders_Customer"), V(u"([customer_id]>(0))"), N(1)});
        ResultSet sequences;
        for (const char16_t* c : {u"schema_name", u"name", u"type_name", u"start_value", u"increment",
                                  u"minimum_value", u"maximum_value"})
            sequences.Column(c, adVarWChar, 128);
        for (const char16_t* c : {u"is_cycling", u"is_cached", u"cache_size"}) sequences.Column(c, adInteger);
        sequences.Row({V(u"sales"), V(u"codes"), V(u"int"), V(u"100"), V(u"5"), V(u"1"), V(u"1000"), N(0), N(1),
                       ZVAdoValue::Null()});
        ResultSet collation;
        collation.Column(u"collation_name", adVarWChar, 128).Row({V(u"SQL_Latin1_General_CP1_CI_AS")});
        ResultSet indexes;
        for (const char16_t* c : {u"table_name", u"index_name", u"column_name"}) indexes.Column(c, adVarWChar, 128);
        indexes.Column(u"filter_definition", adVarWChar, 400);
        for (const char16_t* c : {u"is_unique", u"is_primary_key", u"is_unique_constraint", u"is_clustered",
                                  u"key_ordinal", u"is_descending_key", u"is_included_column"})
            indexes.Column(c, adInteger);
        const ZVAdoValue none = ZVAdoValue::Null();
        indexes.Row({V(u"Customers"), V(u"PK_Customers"), V(u"id"), none, N(1), N(1), N(0), N(1), N(1), N(0), N(0)});
        indexes.Row({V(u"Orders"), V(u"PK_Orders"), V(u"id"), none, N(1), N(1), N(0), N(0), N(1), N(0), N(0)});
        indexes.Row({V(u"Orders"), V(u"UQ_Orders_Code"), V(u"code"), V(u"([code]<>'')"), N(1), N(0), N(0), N(0),
                     N(1), N(0), N(0)});
        indexes.Row({V(u"Orders"), V(u"UQ_Orders_Code"), V(u"placed"), V(u"([code]<>'')"), N(1), N(0), N(0), N(0),
                     N(0), N(0), N(1)});
        ResultSet keys;
        for (const char16_t* c : {u"table_name", u"fk_name", u"referenced_schema", u"referenced_table", u"column_name",
                                  u"referenced_column_name"})
            keys.Column(c, adVarWChar, 128);
        for (const char16_t* c : {u"is_disabled", u"delete_action", u"update_action", u"key_ordinal"})
            keys.Column(c, adInteger);
        keys.Row({V(u"Orders"), V(u"FK_Orders_Customers"), V(u"sales"), V(u"Customers"), V(u"customer_id"), V(u"id"),
                  N(1), N(0), N(1), N(1)});
        ResultSet views;
        views.Column(u"name", adVarWChar, 128).Column(u"definition", adLongVarWChar);
        views.Row({V(u"Big"), V(u"CREATE VIEW [sales].[Big] AS (SELECT id FROM sales.Orders WHERE id > 10)")});
        views.Row({V(u"Names"), V(u"create view sales.Names as select name from sales.Customers")});

        using namespace zv::catalog;
        for (bool narrowed : {false, true}) {
            provider->ExpectQuery(SchemaTablesSQL(u"sales", narrowed), tables);
            provider->ExpectQuery(SchemaColumnsSQL(u"sales", narrowed), columns);
            provider->ExpectQuery(SchemaIdentitySQL(u"sales", narrowed), identity);
            provider->ExpectQuery(SchemaComputedSQL(u"sales", narrowed), computed);
            provider->ExpectQuery(SchemaDefaultsSQL(u"sales", narrowed), defaults);
            provider->ExpectQuery(SchemaIndexesSQL(u"sales", narrowed), indexes);
            provider->ExpectQuery(SchemaForeignKeysSQL(u"sales", narrowed), keys);
            provider->ExpectQuery(SchemaChecksSQL(u"sales", narrowed), checks);
        }
        provider->ExpectQuery(SchemaViewsSQL(u"sales"), views);
        provider->ExpectQuery(SequencesSQL(u"sales"), sequences);
        provider->ExpectQuery(DatabaseCollationSQL(), collation);
        provider->ExpectQuery(u"SELECT @@Version",
                                ResultSet().Column(u"v", adVarWChar, 200).Row({V(u"Microsoft SQL Server 2022 (RTM)")}));
    }

};

TEST_F(DatabaseReaderTest, DescriptionTreeFromTheCatalogInAFixedNumberOfStatements) {
    CZVDatabaseInfo* db = connection.GetDatabaseInfo(1, 0);
    using namespace zv::catalog;
    EXPECT_EQ(provider->StatementTexts(),
              (Texts{SchemaTablesSQL(u"sales", false), SchemaColumnsSQL(u"sales", false),
                     SchemaIdentitySQL(u"sales", false), SchemaComputedSQL(u"sales", false),
                     SchemaDefaultsSQL(u"sales", false), SchemaIndexesSQL(u"sales", false),
                     SchemaForeignKeysSQL(u"sales", false), SchemaChecksSQL(u"sales", false), SchemaViewsSQL(u"sales"),
                     SequencesSQL(u"sales"), DatabaseCollationSQL(), u"SELECT @@Version"}));
    EXPECT_EQ(structure_test::Dump(db),
              "version Microsoft SQL Server 2022  symbols " + zv::ToUtf8(connection.GetSpecialSymbols()) +
                  " replace _\n"
                  "table sales.Customers src=Customers\n"
                  "  column id int len=0 prec=0 scale=0 null=0 identity=1 default=<none>\n"
                  "  column name nvarchar len=80 prec=0 scale=0 null=1 identity=0 default=<none>\n"
                  "  index PK_Customers pk=1 unique=1 clustered=1 (id )\n"
                  "table sales.Orders src=Orders\n"
                  "  column id int len=0 prec=0 scale=0 null=0 identity=0 default=<none>\n"
                  "  column customer_id int len=0 prec=0 scale=0 null=1 identity=0 default=<none>\n"
                  "  column code varchar len=10 prec=0 scale=0 null=0 identity=0 default=<none>\n"
                  "  column placed datetime2 len=0 prec=0 scale=0 null=1 identity=0 default=<none>\n"
                  "  column twice int len=0 prec=0 scale=0 null=1 identity=0 default=<none>\n"
                  "  index PK_Orders pk=1 unique=1 clustered=0 (id )\n"
                  "  index UQ_Orders_Code pk=0 unique=1 clustered=0 (code )\n"
                  "  foreign key FK_Orders_Customers -> Customers update=0 delete=2 enforced=0 (customer_id=id )\n"
                  "table sales.orders src=orders\n"
                  "  column n int len=0 prec=0 scale=0 null=0 identity=0 default=<none>\n"
                  "view Big src=Big: SELECT id FROM sales.Orders WHERE id > 10\n"
                  "view Names src=Names: select name from sales.Customers\n");
    // The facts of SQL Server's catalog reach the description, and the
    // clauses written from it: names as the server has them, the
    // nonclustered key, the filtered index with its included column, the
    // collation, the fractional digits, the computed column, the sequence
    // default, the identity's seed and step, the disabled check.
    auto* customers = static_cast<CZVMSSQLAzureTableInfo*>(db->tables[0]);
    auto* orders = static_cast<CZVMSSQLAzureTableInfo*>(db->tables[1]);
    EXPECT_EQ(zv::ToUtf8(customers->fields[0]->GetSQLTypeString()), "INT IDENTITY(100,5) ");
    EXPECT_EQ(zv::ToUtf8(static_cast<CZVMSSQLAzureIndexInfo*>(orders->indexes[0])->BuildIndexInfo()),
              "CONSTRAINT  [PK_Orders]  PRIMARY KEY  NONCLUSTERED  ([id])");
    EXPECT_EQ(zv::ToUtf8(static_cast<CZVMSSQLAzureIndexInfo*>(orders->indexes[1])->CreateCommandIndex()),
              " CREATE  UNIQUE  NONCLUSTERED  INDEX [UQ_Orders_Code] ON [sales].[Orders] ([code]) INCLUDE ([placed]) "
              "WHERE ([code]<>'');");
    EXPECT_EQ(zv::ToUtf8(orders->fields[2]->GetSQLTypeString()),
              "VARCHAR(10) COLLATE Latin1_General_CS_AS NOT NULL  CONSTRAINT [DF_Orders_Code] DEFAULT (NEXT VALUE FOR "
              "[sales].[codes])");
    EXPECT_EQ(zv::ToUtf8(orders->fields[3]->GetSQLTypeString()), "DATETIME2(0) NULL ");
    EXPECT_EQ(zv::ToUtf8(orders->fields[4]->GetSQLTypeString()), "AS (([customer_id]*(2))) PERSISTED  ");
    ASSERT_EQ(orders->GetCheckConstraints().size(), 1u);
    EXPECT_EQ(zv::ToUtf8(orders->GetCheckConstraints()[0].definition), "([customer_id]>(0))");
    EXPECT_EQ(orders->GetCheckConstraints()[0].enabled, 0);
    auto* azureDb = static_cast<CZVMSSQLAzureDatabaseInfo*>(db);
    ASSERT_EQ(azureDb->GetSequences().size(), 1u);
    EXPECT_EQ(zv::ToUtf8(zv::CreateSequenceSQL(azureDb->GetSequences()[0])),
              "CREATE SEQUENCE [sales].[codes] AS [int] START WITH 100 INCREMENT BY 5 MINVALUE 1 MAXVALUE 1000 NO "
              "CYCLE;");
    EXPECT_EQ(zv::ToUtf8(azureDb->GetCollation()), "SQL_Latin1_General_CP1_CI_AS");
    EXPECT_EQ(zv::ToUtf8(static_cast<CZVMSSQLAzureQueryInfo*>(db->views[0])->GetViewSchema()), "sales");

    // The catalog's delete action 0 is CASCADE and update action 1 NO ACTION
    // (sp_fkeys codes), is_disabled 1 an unenforced key.
    // The key's referenced table is the Customers description of the same database.
    CZVForeignKeyInfo* key = db->tables[1]->foreignKeys[0];
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetReferencedTable(), u"Customers");
    EXPECT_EQ(db->tables[0]->GetDatabase(), db);

    CZVDatabaseInfo* again = connection.GetDatabaseInfo(0, 0);
    EXPECT_NE(again, nullptr);
    EXPECT_TRUE(again->views.size() == 0) << "views only when asked for";
    EXPECT_EQ(again->GetVersion(), u"Microsoft SQL Server 2022 ") << "the first 26 characters";
}

TEST_F(DatabaseReaderTest, NamesOnlyReadsTheListAlone) {
    CZVDatabaseInfo* db = connection.GetDatabaseInfo(0, 1);
    EXPECT_EQ(provider->StatementTexts(), (Texts{zv::catalog::SchemaTablesSQL(u"sales", false), u"SELECT @@Version"}));
    ASSERT_EQ(db->tables.size(), 3u);
    for (CZVTableInfo* t : db->tables) {
        EXPECT_TRUE(t->fields.size() == 0 && t->indexes.size() == 0 && t->foreignKeys.size() == 0);
        EXPECT_EQ(t->GetSrcName(), t->GetName());
        EXPECT_EQ(static_cast<CZVMSSQLAzureTableInfo*>(t)->GetTableSchema(), u"sales");
    }
}

// Names with ', ] and " go to the server only as parameter values of the
// insert into the session's name table; the statements join that table.
TEST_F(DatabaseReaderTest, NameSetArrivesAsDataAndIsMatchedExactly) {
    const std::vector<std::u16string> hostile = {u"o'x", u"a]b", u"q\"r", u"Orders"};
    for (const std::u16string& n : hostile) Settings()->AddName(n);
    CZVDatabaseInfo* db = connection.GetDatabaseInfo(1, 0);

    using namespace zv::catalog;
    EXPECT_EQ(provider->StatementTexts(),
              (Texts{CreateNameSetSQL(), InsertNameSQL(), SchemaTablesSQL(u"sales", true),
                     SchemaColumnsSQL(u"sales", true), SchemaIdentitySQL(u"sales", true),
                     SchemaComputedSQL(u"sales", true), SchemaDefaultsSQL(u"sales", true),
                     SchemaIndexesSQL(u"sales", true), SchemaForeignKeysSQL(u"sales", true),
                     SchemaChecksSQL(u"sales", true), DropNameSetSQL(), SchemaViewsSQL(u"sales"),
                     SequencesSQL(u"sales"), DatabaseCollationSQL(), u"SELECT @@Version"}));
    for (const std::u16string& sql : provider->StatementTexts()) {
        for (const std::u16string& n : hostile) EXPECT_EQ(sql.find(n), std::u16string::npos) << zv::ToUtf8(sql);
    }
    std::vector<std::u16string> sent;
    for (const auto& s : provider->Statements()) {
        if (s.kind != zvtest::RecordedStatement::kExecuteArray) continue;
        EXPECT_EQ(s.sql, InsertNameSQL());
        for (const auto& set : s.sets) {
            ASSERT_EQ(set.size(), 1u);
            sent.push_back(set[0].ToString());
        }
    }
    std::sort(sent.begin(), sent.end());
    std::vector<std::u16string> expected = hostile;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sent, expected);

    // The server's answer holds "orders" too (it compares without case); the
    // set names "Orders" only.
    ASSERT_EQ(db->tables.size(), 1u);
    EXPECT_EQ(db->tables[0]->GetName(), u"Orders");
    EXPECT_EQ(db->views.size(), 2u) << "the name set does not restrict views";
    EXPECT_NE(RestrictToNameSet(u"SELECT a FROM t WHERE x = 1 ORDER BY a", u"t.name"), u"");
    EXPECT_EQ(RestrictToNameSet(u"SELECT a FROM t WHERE x = 1 ORDER BY a;", u"t.name"),
              u"SELECT a FROM t WHERE x = 1 AND t.name IN (SELECT name FROM #zv_name_set) ORDER BY a;");
}

}  // namespace

// A catalog whose sys views spell names otherwise than its table list (the
// local stand-in lower-cases them there: "customers" for "Customers"): the
// identity, the indexes and the keys still reach their table, which has no
// twin differing only by case. Before, they were all lost.
TEST_F(DatabaseReaderTest, FactsReachTheirTableWhenTheSysViewsFoldItsName) {
    using namespace zv::catalog;
    ResultSet tables;
    tables.Column(u"TABLE_NAME", adVarWChar, 128).Column(u"TABLE_SCHEMA", adVarWChar, 128);
    tables.Row({V(u"Customers"), V(u"sales")});
    ResultSet identity;
    identity.Column(u"TABLE_NAME", adVarWChar, 128).Column(u"COLUMN_NAME", adVarWChar, 128);
    identity.Column(u"is_identity", adInteger).Column(u"seed_value", adInteger).Column(u"increment_value", adInteger);
    identity.Row({V(u"customers"), V(u"id"), N(1), N(1), N(1)});
    ResultSet indexes;
    for (const char16_t* c : {u"table_name", u"index_name", u"column_name"}) indexes.Column(c, adVarWChar, 128);
    indexes.Column(u"filter_definition", adVarWChar, 400);
    for (const char16_t* c : {u"is_unique", u"is_primary_key", u"is_unique_constraint", u"is_clustered",
                              u"key_ordinal", u"is_descending_key", u"is_included_column"})
        indexes.Column(c, adInteger);
    indexes.Row({V(u"customers"), V(u"pk_customers"), V(u"id"), ZVAdoValue::Null(), N(1), N(1), N(0), N(1), N(1),
                 N(0), N(0)});
    provider->ExpectQuery(SchemaTablesSQL(u"sales", false), tables);
    provider->ExpectQuery(SchemaIdentitySQL(u"sales", false), identity);
    provider->ExpectQuery(SchemaIndexesSQL(u"sales", false), indexes);

    const std::string dump = structure_test::Dump(connection.GetDatabaseInfo(1, 0));
    EXPECT_NE(dump.find("table sales.Customers src=Customers\n  column id int len=0 prec=0 scale=0 null=0 identity=1"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("pk=1 unique=1 clustered=1 (id )"), std::string::npos) << dump;
}
