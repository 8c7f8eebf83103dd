// Loading a live table from scripted catalog results: columns, indexes and foreign keys, both catalog ways.

#include <gtest/gtest.h>

#include "LoadedTableFixture.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureForeignKey.h"
#include "structure/CZVMSSQLAzureIndex.h"
#include "structure/CZVMSSQLAzureTable.h"

namespace {

using namespace structure_test;

using TableLoading = LoadedTableTest;

// Two escapes stack here. Inside brackets a ] is doubled, and inside a string literal a ' is
// doubled, so schema sa'l]es appears as [sa''l]]es] within OBJECT_ID but as N'sa''l]es' where it
// is compared as a plain value. Mixing up the two forms would make the catalog lookup find no
// table.
TEST_F(TableLoading, SendsTheCatalogStatementsOfTheProcedureWay) {
    ScriptProcedures();
    // The last argument 0 asks for the full load; 1 would keep only the names and send nothing.
    table.Create(&set, kTable, kSchema, 0);
    const Texts sent = Sent();
    // A fatal check, because the positions read below would otherwise run past the end of a
    // shorter list. Only the first four statements and the last one have a fixed place.
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[0],
              u"SELECT infoColumn.TABLE_NAME, infoColumn.DATA_TYPE, infoColumn.COLUMN_NAME, infoColumn.IS_NULLABLE, "
              u"infoColumn.CHARACTER_MAXIMUM_LENGTH, infoColumn.COLUMN_DEFAULT, infoColumn.NUMERIC_PRECISION, "
              u"infoColumn.NUMERIC_SCALE, sysidcol.is_identity, CONVERT(bigint, IDENT_SEED(N'[sa''l]]es].[Or]]d''er "
              u"x]')) AS seed_value, CONVERT(bigint, IDENT_INCR(N'[sa''l]]es].[Or]]d''er x]')) AS increment_value, "
              u"infoColumn.ORDINAL_POSITION, syscomp.definition AS computed_definition, syscomp.is_persisted, "
              u"CASE WHEN infoColumn.COLLATION_NAME IS NOT NULL AND infoColumn.COLLATION_NAME <> "
              u"CONVERT(nvarchar(128), DATABASEPROPERTYEX(DB_NAME(), 'Collation')) THEN infoColumn.COLLATION_NAME "
              u"END AS collation_name, infoColumn.DATETIME_PRECISION, sysdefault.definition AS default_definition, "
              u"CASE WHEN sysdefault.is_system_named = 0 THEN sysdefault.name END AS default_name "
              u"FROM INFORMATION_SCHEMA.COLUMNS AS infoColumn LEFT JOIN sys.identity_columns AS sysidcol ON "
              u"sysidcol.object_id = OBJECT_ID(N'[sa''l]]es].[Or]]d''er x]') AND sysidcol.name = "
              u"infoColumn.COLUMN_NAME LEFT JOIN sys.computed_columns AS syscomp ON syscomp.object_id = "
              u"OBJECT_ID(N'[sa''l]]es].[Or]]d''er x]') AND syscomp.name = infoColumn.COLUMN_NAME LEFT JOIN "
              u"sys.columns AS sysdefcol ON sysdefcol.object_id = OBJECT_ID(N'[sa''l]]es].[Or]]d''er x]') AND "
              u"sysdefcol.name = infoColumn.COLUMN_NAME LEFT JOIN sys.default_constraints AS sysdefault ON "
              u"sysdefault.parent_object_id = sysdefcol.object_id AND sysdefault.parent_column_id = "
              u"sysdefcol.column_id WHERE "
              u"infoColumn.TABLE_SCHEMA = N'sa''l]es' AND infoColumn.TABLE_NAME = N'Or]d''er x' AND "
              u"OBJECTPROPERTY(OBJECT_ID(N'[sa''l]]es].[Or]]d''er x]'), 'IsUserTable') = 1 ORDER BY "
              u"infoColumn.TABLE_NAME, infoColumn.ORDINAL_POSITION;");
    // sp_helpindex parses its argument as an object name, so schema and table are bracketed first
    // and the result is then escaped as a literal.
    EXPECT_EQ(sent[1], u" EXEC sp_helpindex N'[sa''l]]es].[Or]]d''er x]';");
    // The catalog views add what the procedures do not report (filters,
    // included columns, UNIQUE constraints).
    EXPECT_EQ(sent[2], zv::catalog::IndexesFromViewsSQL(kSchema, kTable));
    // This procedure takes table and schema as separate plain values, so the ] stays single and
    // only the ' is doubled.
    EXPECT_EQ(sent[3], u"EXEC sp_indexes_100_rowset @TABLE_NAME = N'Or]d''er x', @TABLE_SCHEMA = N'sa''l]es'");
    EXPECT_EQ(sent.back(), zv::catalog::CheckConstraintsSQL(kSchema, kTable));
    const std::u16string names =
        u"SELECT CONSTRAINT_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_TYPE ='FOREIGN KEY' AND "
        u"TABLE_NAME =N'Or]d''er x' AND TABLE_SCHEMA = N'sa''l]es'";
    // The foreign key statements are counted instead of placed, which leaves their order open but
    // still catches a statement that is sent twice.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), names), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), u"EXEC sp_fkeys @fktable_name=N'Or]d''er x',@fktable_owner=N'sa''l]es'"), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), u"EXEC sp_helpconstraint N'[sa''l]]es].[Or]]d''er x]', 'nomsg'"), 1);
}

TEST_F(TableLoading, ColumnsCarryTypesIdentityDefaultsAndComputedDefinitions) {
    // No index or key results are scripted for this test; the checks rest on the column rows
    // alone.
    table.Create(&set, kTable, kSchema, 0);
    ASSERT_EQ(table.GetFieldCount(), 5);
    EXPECT_EQ(table.GetField(0)->GetAutoIncrement(), 1);
    EXPECT_EQ(table.GetMSSQLField(0)->GetAutoIncrementStepValue(), 1);
    EXPECT_EQ(table.GetField(0)->GetNullable(), 0);
    EXPECT_EQ(table.GetField(1)->GetNullable(), 1);
    // The length comes from CHARACTER_MAXIMUM_LENGTH and counts characters, so a 40 character
    // column reports 40 whatever its storage size.
    EXPECT_EQ(table.GetField(2)->GetSQLLength(), 40);
    EXPECT_EQ(U8(table.GetField(2)->GetDefault()->GetStringValue()), "n/a");
    // A column without a default loads without one: re-creating it writes
    // no DEFAULT N''.
    EXPECT_TRUE(table.GetField(1)->GetDefault()->IsNull());
    EXPECT_EQ(U8(table.GetField(1)->GetFieldInfo()->GetSQLTypeString()).find("DEFAULT"), std::string::npos);
    EXPECT_EQ(table.GetMSSQLField(4)->GetComputed(), 1);
    EXPECT_EQ(U8(table.GetMSSQLField(4)->GetComputedDefinition()), "([id]*(2))");
    EXPECT_EQ(table.GetMSSQLField(1)->GetComputed(), 0);
    // GetPosition gives the one-based ORDINAL_POSITION while the list is zero-based, so the field
    // at 3 reports 4.
    EXPECT_EQ(table.GetMSSQLField(3)->GetPosition(), 4);
    // Fields point back to the very table and set they were loaded through. The addresses are
    // compared, so a copy of either would fail here.
    EXPECT_EQ(table.GetField(0)->GetTable(), &table);
    EXPECT_EQ(table.GetField(0)->GetTableSet(), &set);
}

TEST_F(TableLoading, IndexesReadFlagsOrderAndConstraintKind) {
    ScriptProcedures();
    table.Create(&set, kTable, kSchema, 0);
    ASSERT_EQ(table.GetIndexCount(), 3);
    EXPECT_EQ(U8(table.GetIndexName(0)), "PK_Orders");
    EXPECT_EQ(table.GetIndex(0)->GetPrimaryKey(), 1);
    EXPECT_EQ(table.GetIndex(0)->GetUnique(), 1);
    // The clustered flag exists only on the dialect's own class, hence the cast. It is unchecked
    // and relies on the loaded index carrying that class.
    EXPECT_EQ(static_cast<CZVMSSQLAzureIndexInfo*>(table.GetIndex(0)->GetIndexInfo())->GetClustered(), 1);
    CZVIndex* created = table.GetIndex(1);
    // The count must hold before the two key columns are dereferenced, so this check ends the test
    // on failure.
    ASSERT_EQ(created->GetFieldCount(), 2);
    auto* first = static_cast<CZVMSSQLAzureIndexFieldInfo*>(created->GetIndexFieldInfo(0));
    EXPECT_EQ(U8(first->FieldName), "created");
    // The order flag reads as ascending: 0 is descending and 1, as on the next column, is
    // ascending.
    EXPECT_EQ(first->GetOrder(), 0) << "descending";
    EXPECT_EQ(static_cast<CZVMSSQLAzureIndexFieldInfo*>(created->GetIndexFieldInfo(1))->GetOrder(), 1);
    // With two key columns, position 2 is the first one past the end and gives null instead of
    // failing.
    EXPECT_EQ(created->GetIndexFieldInfo(2), nullptr);
    // A plain index and one that backs a UNIQUE constraint must stay distinguishable, since SQL
    // Server drops the first with DROP INDEX and the second only through ALTER TABLE DROP
    // CONSTRAINT.
    EXPECT_EQ(table.GetMSSQLIndex(1)->GetIsConstraint(), 0);
    EXPECT_EQ(table.GetMSSQLIndex(2)->GetIsConstraint(), 1);
    EXPECT_EQ(table.GetIndexIndexByName(u"ix_created"), 1);
    EXPECT_EQ(table.GetIndexIndexByName(u"nothing"), -1);
}

TEST_F(TableLoading, ForeignKeysReadActionsPairsAndState) {
    ScriptProcedures();
    table.Create(&set, kTable, kSchema, 0);
    ASSERT_EQ(table.GetForeignKeyCount(), 1);
    CZVForeignKey* key = table.GetForeignKey(0);
    EXPECT_EQ(U8(key->GetForeignKeyName()), "FK_O'C");
    // sp_fkeys: 1 NO ACTION, 3 SET DEFAULT.
    EXPECT_EQ(key->GetActionUpdate(), faNoAction);
    // Update and delete carry different actions in the scripted rows, so reading one column for
    // both would show up.
    EXPECT_EQ(key->GetActionDelete(), faSetDefault);
    ASSERT_EQ(key->GetFieldCount(), 1);
    // A pair joins the column of this table with the column it refers to in the other table:
    // customer_id points at id.
    EXPECT_EQ(U8(key->GetForeignKeyFieldInfo(0)->FieldName), "customer_id");
    EXPECT_EQ(U8(key->GetForeignKeyFieldInfo(0)->ReferencedFieldName), "id");
    auto* info = static_cast<CZVMSSQLAzureForeignKeyInfo*>(key->GetForeignKeyInfo());
    EXPECT_EQ(U8(info->GetReferencedTable()), "Customers");
    // Zero means the key exists but is not enforced, a state that has to survive loading so that a
    // re-created key is not silently switched on.
    EXPECT_EQ(info->GetEnforceIntegrity(), 0);
    // The referenced table lives in another schema than the loaded one, so its schema is kept
    // apart from its name.
    EXPECT_EQ(U8(table.GetMSSQLForeignKey(0)->GetReferencedSchema()), "crm");
    // The lookup ignores case: fk_o'c finds FK_O'C at position 0, and an unknown name gives -1.
    EXPECT_EQ(table.GetForeignKeyIndex(u"fk_o'c"), 0);
    EXPECT_EQ(table.GetForeignKeyIndex(u"FK_Other"), -1);
}

TEST_F(TableLoading, ATableWithoutIndexesOrKeysHasNone) {
    // sp_helpindex on a table without indexes returns no result set.
    provider->ExpectQuery(cat::HelpIndexSQL(kSchema, kTable), zvtest::NoResultSet());
    // Unlike the index call above, this statement does return a result set, only with no rows in
    // it. Both shapes of "nothing there" must load as an empty list.
    provider->ExpectQuery(cat::ForeignKeyNamesSQL(kSchema, kTable), ConstraintNames({}));
    table.Create(&set, kTable, kSchema, 0);
    EXPECT_EQ(table.GetFieldCount(), 5);
    EXPECT_EQ(table.GetIndexCount(), 0);
    EXPECT_EQ(table.GetForeignKeyCount(), 0);
}

TEST_F(TableLoading, NamesOnlyLoadsNothingAndDescribesNameAndSchema) {
    table.Create(&set, kTable, kSchema, 1);
    // In the names-only way not even the column statement is sent.
    EXPECT_TRUE(Sent().empty());
    auto* info = static_cast<CZVMSSQLAzureTableInfo*>(table.GetTableInfo());
    EXPECT_EQ(U8(info->GetName()), U8(kTable));
    EXPECT_EQ(U8(info->GetTableSchema()), U8(kSchema));
    // The description can be asked for without a full load, but it then holds no columns, so it is
    // no basis for re-creating the table.
    EXPECT_EQ(info->fields.size(), 0u);
}

TEST_F(TableLoading, TheDescriptionListsEveryMemberBoundToItsColumns) {
    ScriptProcedures();
    table.Create(&set, kTable, kSchema, 0);
    CZVTableInfo* info = table.GetTableInfo();
    ASSERT_EQ(info->fields.size(), 5u);
    ASSERT_EQ(info->indexes.size(), 3u);
    ASSERT_EQ(info->foreignKeys.size(), 1u);
    // Index columns refer to table columns by ID. The first key column of index 1 is created, the
    // fourth column, so the ID must match that of fields[3].
    EXPECT_EQ(info->indexes[1]->fields[0]->GetFieldID(), info->fields[3]->GetID());
    EXPECT_EQ(info->indexes[1]->GetTable(), info);
    // Each call gives a new description; the members stay the table's.
    EXPECT_NE(table.GetTableInfo(), nullptr);
    // The live index stays unattached although descriptions were built from it, so the entries in
    // a description are separate objects and changing one does not rebind the table's own.
    EXPECT_EQ(table.GetIndex(1)->GetIndexInfo()->GetTable(), nullptr);
}

TEST_F(TableLoading, PositionsOutsideTheListsGiveTheFailureResults) {
    table.Create(&set, kTable, kSchema, 0);
    EXPECT_EQ(table.GetField(5), nullptr);
    EXPECT_EQ(table.GetField(-1), nullptr);
    // No index results were scripted, so even position 0 lies outside the list.
    EXPECT_EQ(table.GetIndex(0), nullptr);
    EXPECT_EQ(table.GetForeignKey(3), nullptr);
    // Name getters answer a bad position with an empty string, while the object getters above
    // answer with null.
    EXPECT_EQ(U8(table.GetFieldName(9)), "");
    EXPECT_EQ(U8(table.GetIndexName(-2)), "");
    EXPECT_EQ(U8(table.GetForeignKeyName(0)), "");
    // Column lookup by name ignores case too: ID finds id at position 0.
    EXPECT_EQ(table.GetFieldIndexByName(u"ID"), 0);
    EXPECT_EQ(table.GetFieldIndexByName(u"absent"), -1);
    // Forgets the statements of the load, so the later check sees only what the refused calls
    // would have sent.
    provider->ClearStatements();
    // The second argument asks for a refresh, yet a refused removal returns 0 before any
    // statement, the reload included.
    EXPECT_EQ(table.RemoveField(9, 1), 0);
    EXPECT_EQ(table.RemoveIndex(0, 1), 0);
    EXPECT_EQ(table.RemoveForeignKey(-1, 1), 0);
    EXPECT_EQ(table.RenameField(u"absent", u"x", 1), 0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(table.GetFieldIdByName(u"id"), 0);
    EXPECT_EQ(table.GetIndexIdByName(u"x"), 0);
}

// The view way: one statement each for indexes and keys, rows as the
// catalog views give them.
class TableLoadingFromViews : public TableLoading {
protected:
    // The base setup runs first because it prepares the connection and provider used here. The
    // catalog way has to be switched before a test calls Create, as it decides which statements
    // are sent.
    void SetUp() override {
        TableLoading::SetUp();
        connection.SetCatalogWay(cat::kWayViews);
        ResultSet indexes;
        // The column order fixes the meaning of the values in the rows below, which are given by
        // position.
        indexes.Column(u"table_name", adVarWChar, 128)
            .Column(u"index_name", adVarWChar, 128)
            .Column(u"is_unique", adBoolean)
            .Column(u"is_primary_key", adBoolean)
            .Column(u"is_unique_constraint", adBoolean)
            .Column(u"is_clustered", adInteger)
            .Column(u"key_ordinal", adSmallInt)
            .Column(u"is_descending_key", adBoolean)
            .Column(u"is_included_column", adBoolean)
            .Column(u"column_name", adVarWChar, 128)
            .Column(u"filter_definition", adVarWChar, 4000);
        // SQL Server's shape: a nonclustered primary key, an index with an
        // included column and a filter, a UNIQUE constraint.
        const ZVAdoValue none = ZVAdoValue::Null();
        // The filter belongs to the index, not to a column, so it repeats on the three rows of
        // IX_Created.
        const ZVAdoValue filter(u"([customer_id] IS NOT NULL)");
        // One row stands for one column of an index. IX_Created has three: created with ordinal 1
        // and descending, customer_id with ordinal 2, and note with ordinal 0 and the included
        // flag set. The loader must gather rows of the same index name into one index.
        for (const auto& row : std::vector<std::vector<ZVAdoValue>>{
                 {kTable, u"PK_Orders", 1, 1, 0, 0, 1, 0, 0, u"id", none},
                 {kTable, u"IX_Created", 0, 0, 0, 0, 1, 1, 0, u"created", filter},
                 {kTable, u"IX_Created", 0, 0, 0, 0, 2, 0, 0, u"customer_id", filter},
                 {kTable, u"IX_Created", 0, 0, 0, 0, 0, 0, 1, u"note", filter},
                 {kTable, u"UQ_Note", 1, 0, 1, 0, 1, 0, 0, u"note", none}})
            indexes.Row(row);
        provider->ExpectQuery(cat::IndexesFromViewsSQL(kSchema, kTable), indexes);
        ResultSet keys;
        keys.Column(u"table_name", adVarWChar, 128)
            .Column(u"fk_name", adVarWChar, 128)
            .Column(u"is_disabled", adBoolean)
            .Column(u"delete_action", adInteger)
            .Column(u"update_action", adInteger)
            .Column(u"referenced_schema", adVarWChar, 128)
            .Column(u"referenced_table", adVarWChar, 128)
            .Column(u"key_ordinal", adInteger)
            .Column(u"column_name", adVarWChar, 128)
            .Column(u"referenced_column_name", adVarWChar, 128);
        // Two rows with the same key name form one key of two columns: id to a, then customer_id
        // to b. The three numbers after the name are disabled 0, delete action 0 and update action
        // 2.
        keys.Row({kTable, u"FK_Two", 0, 0, 2, u"crm", u"Pairs", 1, u"id", u"a"});
        keys.Row({kTable, u"FK_Two", 0, 0, 2, u"crm", u"Pairs", 2, u"customer_id", u"b"});
        provider->ExpectQuery(cat::ForeignKeysFromViewsSQL(kSchema, kTable), keys);
    }
};

TEST_F(TableLoadingFromViews, GivesTheSameDescription) {
    table.Create(&set, kTable, kSchema, 0);
    // The view way needs one statement per kind of member, however many indexes or keys there are.
    EXPECT_EQ(Sent().size(), 4u) << "columns, indexes, keys, checks";
    ASSERT_EQ(table.GetIndexCount(), 3);
    EXPECT_EQ(table.GetIndex(0)->GetPrimaryKey(), 1);
    // IX_Created came in three rows, but note is an included column, so only created and
    // customer_id count.
    ASSERT_EQ(table.GetIndex(1)->GetFieldCount(), 2) << "an included column is no key column";
    EXPECT_EQ(static_cast<CZVMSSQLAzureIndexFieldInfo*>(table.GetIndex(1)->GetIndexFieldInfo(0))->GetOrder(), 0);
    EXPECT_EQ(table.GetMSSQLIndex(2)->GetIsConstraint(), 1);
    // Carried into the description a table is created from.
    auto* info = static_cast<CZVMSSQLAzureTableInfo*>(table.GetTableInfo());
    auto* pk = static_cast<CZVMSSQLAzureIndexInfo*>(info->indexes[0]);
    // NONCLUSTERED has to be spelled out, because SQL Server makes a primary key clustered by
    // default where the table has no other clustered index.
    EXPECT_EQ(U8(pk->BuildIndexInfo()), "CONSTRAINT  [PK_Orders]  PRIMARY KEY  NONCLUSTERED  ([id])");
    auto* filtered = static_cast<CZVMSSQLAzureIndexInfo*>(info->indexes[1]);
    // The three rows end up in three places: the key columns in ordinal order with DESC on the
    // first, note under INCLUDE, and the shared filter once as the WHERE clause.
    EXPECT_EQ(U8(filtered->CreateCommandIndex()),
              " CREATE  NONCLUSTERED  INDEX [IX_Created] ON [sa'l]]es].[Or]]d'er x] ([created] DESC,[customer_id]) "
              "INCLUDE ([note]) WHERE ([customer_id] IS NOT NULL);");
    auto* unique = static_cast<CZVMSSQLAzureIndexInfo*>(info->indexes[2]);
    EXPECT_EQ(unique->GetIsConstraint(), 1);
    EXPECT_EQ(U8(unique->GetName()), "UQ_Note");
    ASSERT_EQ(table.GetForeignKeyCount(), 1);
    CZVForeignKey* key = table.GetForeignKey(0);
    EXPECT_EQ(key->GetFieldCount(), 2);
    // The second pair proves that the columns follow key_ordinal and that both rows went into the
    // same key.
    EXPECT_EQ(U8(key->GetForeignKeyFieldInfo(1)->ReferencedFieldName), "b");
    // The statement hands the actions out in sp_fkeys codes: 0 CASCADE, 2 SET NULL.
    EXPECT_EQ(key->GetActionDelete(), faCascade);
    EXPECT_EQ(key->GetActionUpdate(), faSetNull);
    // The view reports is_disabled while the description holds the opposite, so 0 in the row
    // becomes 1 here.
    EXPECT_EQ(static_cast<CZVMSSQLAzureForeignKeyInfo*>(key->GetForeignKeyInfo())->GetEnforceIntegrity(), 1);
}

}  // namespace
