// Structure changes through a loaded table and its members: the exact statements, refresh and refusals.

#include <gtest/gtest.h>

#include "LoadedTableFixture.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureForeignKey.h"
#include "structure/CZVMSSQLAzureIndex.h"

namespace {

using namespace structure_test;

// The bracketed form of kSchema and kTable: each closing bracket within a name is doubled, while
// the single quote stays as it is. Inside a string literal the quote is doubled as well, as the
// sp_rename test shows.
const std::u16string kName = u"[sa'l]]es].[Or]]d'er x]";

// Loads one table from a scripted catalog and lets a test compare the exact text of what is sent
// afterwards. The catalog lists the columns id, customer_id, note and created at positions 0 to 3,
// and the indexes PK_Orders, IX_Created and UQ_Note at 0 to 2.
class TableChanges : public LoadedTableTest {
protected:
    void SetUp() override {
        LoadedTableTest::SetUp();
        ScriptProcedures();
        table.Create(&set, kTable, kSchema, 0);
        // Loading sends statements of its own. Clearing them here means that Sent() starts with
        // the first statement of the test.
        provider->ClearStatements();
    }
    // How many statements of a reload.
    static constexpr std::size_t kReload = 10;
};

// Builds a column description without a default, collation or computed text; a test adds those as
// it needs them.
CZVMSSQLAzureFieldInfo Column(const char16_t* name, const char16_t* type, long length, int nullable) {
    CZVMSSQLAzureFieldInfo c;
    c.SetName(name);
    c.SetSQLType(type);
    c.SetSQLLength(length);
    c.SetNULLable(nullable);
    return c;
}

// One row of the parameterized test. The statement must match to the last space, and a null
// pointer in the last three fields means that the matching setter isn't called.
struct AddFieldCase {
    const char* name;
    int nullable;
    const char16_t* defaultText;  // null: a NULL default value
    const char16_t* statement;
    const char16_t* serverDefault = nullptr;  // the default as the server wrote it
    const char16_t* collation = nullptr;
    const char16_t* computed = nullptr;
};

class AddFieldEx : public TableChanges, public ::testing::WithParamInterface<AddFieldCase> {};

// The 0 passed to AddFieldEx suppresses the reload, so the list must hold exactly one statement.
TEST_P(AddFieldEx, WritesTypeNullabilityAndDefault) {
    // The name mixes a bracket, a single quote and a double quote. It is written between double
    // quotes, so only the double quote is doubled.
    CZVMSSQLAzureFieldInfo c = Column(u"no]te 'x\"", u"NVARCHAR", 10, GetParam().nullable);
    if (GetParam().defaultText) {
        c.SetDefault(std::u16string(GetParam().defaultText), u"");
    } else {
        // The cast selects the overload that takes a CZVVariant pointer instead of SQL text.
        c.SetDefault(static_cast<CZVVariant*>(nullptr), u"");
    }
    if (GetParam().serverDefault) c.SetServerDefault(GetParam().serverDefault);
    if (GetParam().collation) c.SetCollation(GetParam().collation);
    if (GetParam().computed) c.SetComputedDefinition(GetParam().computed, 1);
    EXPECT_EQ(table.AddFieldEx(&c, 0), 1);
    EXPECT_EQ(Sent(), (Texts{GetParam().statement}));
}

// The text ('a''b') loses its parentheses and is written as N'a''b'. Without a default, a nullable
// column gets DEFAULT NULL and a NOT NULL column gets nothing, which leaves two spaces at the end.
// A server default is copied as it stands, and a computed column is written without type or
// nullability.
INSTANTIATE_TEST_SUITE_P(
    Columns, AddFieldEx,
    ::testing::Values(
        AddFieldCase{"WithDefault", 0, u"('a''b')",
                     u"ALTER TABLE [sa'l]]es].[Or]]d'er x] ADD \"no]te 'x\"\"\" NVARCHAR(10) NOT NULL DEFAULT N'a''b' "},
        AddFieldCase{"NullableWithoutDefault", 1, nullptr,
                     u"ALTER TABLE [sa'l]]es].[Or]]d'er x] ADD \"no]te 'x\"\"\" NVARCHAR(10) NULL DEFAULT NULL "},
        AddFieldCase{"NotNullWithoutDefault", 0, nullptr,
                     u"ALTER TABLE [sa'l]]es].[Or]]d'er x] ADD \"no]te 'x\"\"\" NVARCHAR(10) NOT NULL  "},
        AddFieldCase{"ServerDefaultAsWritten", 1, nullptr,
                     u"ALTER TABLE [sa'l]]es].[Or]]d'er x] ADD \"no]te 'x\"\"\" NVARCHAR(10) NULL DEFAULT "
                     u"(suser_sname()) ",
                     u"(suser_sname())"},
        AddFieldCase{"Collation", 0, nullptr,
                     u"ALTER TABLE [sa'l]]es].[Or]]d'er x] ADD \"no]te 'x\"\"\" NVARCHAR(10) COLLATE "
                     u"Latin1_General_CS_AS NOT NULL  ",
                     nullptr, u"Latin1_General_CS_AS"},
        AddFieldCase{"Computed", 1, nullptr,
                     u"ALTER TABLE [sa'l]]es].[Or]]d'er x] ADD \"no]te 'x\"\"\" AS (([id]*(2))) PERSISTED  ", nullptr,
                     nullptr, u"([id]*(2))"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableChanges, AddOperationsRefuseMissingAndForeignDescriptions) {
    // Differs from a normal description only in the database type it reports, which is enough for
    // it to be refused.
    class Foreign : public CZVMSSQLAzureFieldInfo {
    public:
        DBTypes GetDBType() const override { return static_cast<DBTypes>(7); }
    } foreign;
    // The three add operations must treat a null description alike and throw with number -3. The
    // description of another database type gives 4 instead.
    for (auto run : std::vector<std::function<void()>>{
             [&] { table.AddFieldEx(nullptr, 0); }, [&] { table.AddIndexEx(nullptr, 0); },
             [&] { table.AddForeignKeyEx(nullptr, 0); }}) {
        try {
            run();
            ADD_FAILURE() << "accepted";
        } catch (CZVMSSQLAzureException& e) {
            EXPECT_EQ(e.GetErrNumber(), -3);
        }
    }
    try {
        table.AddFieldEx(&foreign, 0);
        ADD_FAILURE() << "accepted";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), 4);
    }
    // The refusals happen before anything is sent, so the table is untouched.
    EXPECT_TRUE(Sent().empty());
}

// Each kind of drop has its own quoting: the column stands in double quotes with inner ones
// doubled, while index and constraint stand in brackets, where a single quote needs no doubling.
TEST_F(TableChanges, DropsNameTheTableWithItsSchema) {
    EXPECT_EQ(table.RemoveField(u"no]te \"x", 0), 1);
    EXPECT_EQ(table.RemoveIndex(1, 0), 1);
    EXPECT_EQ(table.RemoveForeignKey(0, 0), 1);
    EXPECT_EQ(table.ClearAll(), 1);
    EXPECT_EQ(Sent(), (Texts{u"ALTER TABLE " + kName + u" DROP COLUMN \"no]te \"\"x\"",
                             u"DROP INDEX [IX_Created] ON " + kName,
                             u"ALTER TABLE " + kName + u" DROP CONSTRAINT [FK_O'C]", u"TRUNCATE TABLE " + kName}));
}

// SQL Server won't drop the index behind a key or unique constraint with DROP INDEX. The name
// lookup ignores case, and the statement carries the name as the caller wrote it, pk_orders.
TEST_F(TableChanges, KeyAndUniqueConstraintIndexesAreDroppedAsConstraints) {
    table.RemoveIndex(u"pk_orders", 0);
    table.RemoveIndex(2, 0);
    EXPECT_EQ(Sent(), (Texts{u"ALTER TABLE " + kName + u" DROP CONSTRAINT [pk_orders]",
                             u"ALTER TABLE " + kName + u" DROP CONSTRAINT [UQ_Note]"}));
}

TEST_F(TableChanges, RefreshReloadsAfterTheStatement) {
    table.RemoveIndex(1, 1);
    const Texts sent = Sent();
    // One statement for the drop, then the ten of a full reload, which starts with the columns.
    ASSERT_EQ(sent.size(), 1 + kReload);
    EXPECT_EQ(sent[1], cat::ColumnsSQL(kSchema, kTable));
    EXPECT_EQ(table.GetIndexCount(), 3) << "the scripted catalog still lists the index";
}

// The description names no table and spells the column NOTE. The statement takes the table from
// the object it is called on and the column name as the catalog has it, [note].
TEST_F(TableChanges, AnIndexDescriptionWithoutTableIsWrittenForThisTable) {
    CZVMSSQLAzureIndexInfo index;
    index.SetName(u"IX_N'o]te");
    auto* entry = new CZVMSSQLAzureIndexFieldInfo();
    entry->FieldName = u"NOTE";
    entry->SetOrder(0);
    index.fields.push_back(entry);
    EXPECT_EQ(table.AddIndexEx(&index, 0), 1);
    // The flag turns the same description from a nonclustered CREATE INDEX into a clustered
    // PRIMARY KEY constraint added with ALTER TABLE.
    index.SetPrimaryKey(1);
    EXPECT_EQ(table.AddIndexEx(&index, 0), 1);
    EXPECT_EQ(Sent(), (Texts{u" CREATE  NONCLUSTERED  INDEX [IX_N'o]]te] ON " + kName + u" ([note] DESC);",
                             u"ALTER TABLE " + kName + u" ADD CONSTRAINT  [IX_N'o]]te]  PRIMARY KEY  CLUSTERED  ([note] DESC)"}));
}

// The second argument supplies the schema of the referenced table, here crm. The columns come from
// the names stored in the key's own description.
TEST_F(TableChanges, AForeignKeyReadFromTheCatalogIsWrittenFromItsNames) {
    auto* own = static_cast<CZVMSSQLAzureForeignKeyInfo*>(table.GetForeignKey(0)->GetForeignKeyInfo());
    EXPECT_EQ(U8(table.BuildAddForeignKeySQL(own, u"crm")),
              U8(u"ALTER TABLE " + kName +
                 u" ADD CONSTRAINT [FK_O'C] FOREIGN KEY (\"customer_id\") REFERENCES \"crm\".\"Customers\" ( \"id\" ) "
                 u"ON UPDATE NO ACTION ON DELETE SET DEFAULT "));
    // With no columns and no referenced table there is nothing to write, so the builder throws
    // instead of returning half a statement.
    CZVMSSQLAzureForeignKeyInfo empty;
    EXPECT_THROW(table.BuildAddForeignKeySQL(&empty, u""), CZVMSSQLAzureException);
}

// Changing an index means dropping it and creating it again, sent as a single batch. XACT_ABORT ON
// makes a run-time error in the CREATE roll back the DROP too, so a failure doesn't cost the table
// its index.
TEST_F(TableChanges, IndexRecreationBuildsFirstThenDropsAndCreatesInOneTransaction) {
    EXPECT_EQ(table.GetMSSQLIndex(1)->SetUnique(1, 1), 1);
    const Texts sent = Sent();
    ASSERT_EQ(sent.size(), 1 + kReload);
    EXPECT_EQ(sent[0], u"SET XACT_ABORT ON; BEGIN TRANSACTION; DROP INDEX [IX_Created] ON " + kName +
                           u";  CREATE  UNIQUE  NONCLUSTERED  INDEX [IX_Created] ON " + kName +
                           u" ([created] DESC,[customer_id]); COMMIT TRANSACTION; SET XACT_ABORT OFF;");
}

TEST_F(TableChanges, APrimaryKeyIsRecreatedAsAConstraint) {
    // The drop has to use the old name PK_Orders and the new constraint the name PK_New, so the
    // old name is still needed while the batch is put together.
    EXPECT_EQ(table.GetMSSQLIndex(0)->SetIndexName(u"PK_New", 0), 1);
    EXPECT_EQ(Sent()[0], u"SET XACT_ABORT ON; BEGIN TRANSACTION; ALTER TABLE " + kName +
                             u" DROP CONSTRAINT [PK_Orders]; ALTER TABLE " + kName +
                             u" ADD CONSTRAINT  [PK_New]  PRIMARY KEY  CLUSTERED  ([id]); COMMIT TRANSACTION; SET "
                             u"XACT_ABORT OFF;");
}

TEST_F(TableChanges, AnIndexThatCannotBeWrittenIsNotDropped) {
    // This is the description inside the loaded index, not a copy, so the edit below affects what
    // SetUnique works with. No column is called gone, so the CREATE text can't be built, and the
    // exception comes before the DROP is sent.
    auto* own = static_cast<CZVMSSQLAzureIndexInfo*>(table.GetIndex(1)->GetIndexInfo());
    own->fields[0]->FieldName = u"gone";
    EXPECT_THROW(table.GetMSSQLIndex(1)->SetUnique(1, 1), CZVMSSQLAzureException);
    EXPECT_TRUE(Sent().empty());
}

// The scripted key is disabled. A newly added constraint starts out enabled, so a NOCHECK
// statement has to follow the ADD, within the same transaction.
TEST_F(TableChanges, ForeignKeyRecreationKeepsADisabledKeyDisabled) {
    table.GetMSSQLForeignKey(0)->SetActionDelete(faCascade, 1);
    const Texts sent = Sent();
    ASSERT_EQ(sent.size(), 1 + kReload);
    EXPECT_EQ(sent[0], u"SET XACT_ABORT ON; BEGIN TRANSACTION; ALTER TABLE " + kName +
                           u" DROP CONSTRAINT [FK_O'C]; ALTER TABLE " + kName +
                           u" ADD CONSTRAINT [FK_O'C] FOREIGN KEY (\"customer_id\") REFERENCES \"crm\".\"Customers\" ( "
                           u"\"id\" ) ON UPDATE NO ACTION ON DELETE CASCADE ; ALTER TABLE " + kName +
                           u" NOCHECK CONSTRAINT [FK_O'C]; COMMIT TRANSACTION; SET XACT_ABORT OFF;");
}

TEST_F(TableChanges, AForeignKeyCopyOwnsItsOwnDescription) {
    // The copy must have a description at another address, so that changing or destroying one key
    // leaves the other intact.
    CZVMSSQLAzureForeignKey copy(*table.GetMSSQLForeignKey(0));
    EXPECT_NE(copy.GetForeignKeyInfo(), table.GetForeignKey(0)->GetForeignKeyInfo());
    EXPECT_EQ(U8(copy.GetForeignKeyName()), "FK_O'C");
    CZVMSSQLAzureForeignKey assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetFieldCount(), 1);
    CZVMSSQLAzureForeignKey unbound;
    EXPECT_EQ(U8(unbound.GetForeignKeyName()), "");
    EXPECT_EQ(unbound.GetFieldCount(), 0);
    // The cast picks the overload that takes a recordset. A null recordset leaves the key unbound,
    // without a table, while a position past the last key throws.
    unbound.Create(&table, static_cast<CZVMSSQLAzureRecordsetQuery*>(nullptr));
    EXPECT_EQ(unbound.GetTable(), nullptr);
    EXPECT_THROW(unbound.Create(&table, 5), CZVMSSQLAzureException);
}

TEST_F(TableChanges, ForeignKeyByAnUnknownNameIsRefused) {
    CZVMSSQLAzureForeignKey key;
    try {
        key.Create(&table, u"FK_None");
        FAIL() << "accepted";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(U8(e.GetErrString()), "Invalid foreign key name");
        EXPECT_EQ(e.GetErrCode(), 13);
    }
    // After the failed Create the same object can still be bound, here by position.
    key.Create(&table, 0);
    EXPECT_EQ(U8(key.GetForeignKeyName()), "FK_O'C");
}

// An index treats an unknown name differently from a foreign key: if the table has other indexes,
// the object is simply left empty. It throws only when the listing has no rows.
TEST_F(TableChanges, AnIndexNameOutsideANonEmptyListingGivesAnEmptyDescription) {
    CZVMSSQLAzureIndex index;
    index.Create(&table, u"IX_None");
    EXPECT_EQ(U8(index.GetIndexName()), "");
    EXPECT_EQ(index.GetFieldCount(), 0);
    // Replaces the scripted answer with an empty one, so even the name of an index that was listed
    // before is now refused.
    provider->ExpectQuery(cat::IndexRowsetSQL(kSchema, kTable), IndexRowset({}));
    EXPECT_THROW(index.Create(&table, u"IX_Created"), CZVMSSQLAzureException);
}

// Column changes: ALTER COLUMN only for type, length or nullability, with
// the type and NULL / NOT NULL alone.
TEST_F(TableChanges, ARenameIsSpRenameAlone) {
    CZVField* note = table.GetField(2);
    EXPECT_EQ(note->SetFieldName(u"re'mark", 0), 1);
    // Returns 1 but sends nothing. Without a refresh the object still holds the name note, and a
    // name that differs only in case doesn't count as a change.
    EXPECT_EQ(note->SetFieldName(u"NOTE", 0), 1);
    // The old name is a bracketed path within a literal, so both brackets and quotes are doubled.
    // The new name has no brackets, because sp_rename would make them part of the name.
    EXPECT_EQ(Sent(), (Texts{u"EXEC sp_rename N'[sa''l]]es].[Or]]d''er x].[note]', N're''mark', N'COLUMN'; "}));
}

// ALTER COLUMN states type and nullability together, and leaving one out could change it. So the
// new type is sent with the old NULL, and the new nullability with the old DATETIME.
TEST_F(TableChanges, ATypeChangeKeepsTheNullability) {
    CZVField* note = table.GetField(2);
    EXPECT_EQ(note->SetSQLType(u"VARCHAR", 80, 0, 0), 1);
    CZVField* created = table.GetField(3);
    EXPECT_EQ(created->SetNullable(1, 0), 1);
    EXPECT_EQ(Sent(), (Texts{u" ALTER TABLE " + kName + u" ALTER COLUMN [note]VARCHAR(80) NULL ; ",
                             u" ALTER TABLE " + kName + u" ALTER COLUMN [created]DATETIME NULL ; "}));
}

TEST_F(TableChanges, ADefaultReplacesTheColumnsDefaultConstraint) {
    CZVVariant value(u"x'y", dtString);
    EXPECT_EQ(table.GetField(2)->SetDefault(&value, 0), 1);
    // The constraint's name isn't known on the client. The statement looks it up on the server by
    // table and column and builds the DROP from what it finds.
    const std::u16string sent = Sent().at(0);
    EXPECT_NE(sent.find(u"sysdefaults.parent_object_id = OBJECT_ID(N'[sa''l]]es].[Or]]d''er x]') AND "
                        u"syscolumns.name = N'note'"),
              std::u16string::npos)
        << U8(sent);
    // Here the table name is part of a string that the server assembles, so its quote is doubled.
    // In the ADD DEFAULT below it stands directly in the statement and isn't.
    EXPECT_NE(sent.find(u"N'ALTER TABLE [sa''l]]es].[Or]]d''er x] DROP CONSTRAINT ' + QUOTENAME(@zv_default)"),
              std::u16string::npos)
        << U8(sent);
    EXPECT_NE(sent.find(u"ALTER TABLE " + kName + u" ADD DEFAULT N'x''y' FOR [note]; "), std::u16string::npos)
        << U8(sent);
    // A new default leaves type and nullability alone, so the column itself must not be altered.
    EXPECT_EQ(sent.find(u"ALTER COLUMN"), std::u16string::npos) << U8(sent);
    // A NULL default only drops; an identity column takes none.
    provider->ClearStatements();
    // A CZVVariant without a value stands for NULL.
    CZVVariant none;
    table.GetField(2)->SetDefault(&none, 0);
    EXPECT_EQ(Sent().at(0).find(u"ADD DEFAULT"), std::u16string::npos);
    provider->ClearStatements();
    table.GetField(0)->SetDefault(&value, 0);
    EXPECT_TRUE(Sent().empty());
}

// A change of several statements runs all or nothing: a refused rename
// after the new default rolls the default back too.
TEST_F(TableChanges, AColumnChangeRunsInOneTransaction) {
    // The provider's list of transaction calls grows over the whole test: two entries after the
    // first change, four after the refused one, and still four after the rename that changes
    // nothing.
    CZVVariant value(u"later", dtString);
    EXPECT_EQ(table.GetField(2)->SetDefault(&value, 0), 1);
    EXPECT_EQ(provider->TransactionCalls(), (std::vector<std::u16string>{u"BEGIN", u"COMMIT"}));
    // Only the rename is made to fail, so the statements for the default have already run when the
    // error arrives.
    provider->FailOnContaining(u"sp_rename", DB_E_ERRORSINCOMMAND, u"Either the parameter @objname is ambiguous");
    CZVMSSQLAzureFieldInfo changed(*static_cast<CZVMSSQLAzureFieldInfo*>(table.GetField(2)->GetFieldInfo()));
    changed.SetName(u"id");
    changed.SetDefault(&value, u"");
    EXPECT_THROW(table.GetField(2)->SetFieldInfo(&changed, 0), CZVMSSQLAzureException);
    EXPECT_EQ(provider->TransactionCalls(),
              (std::vector<std::u16string>{u"BEGIN", u"COMMIT", u"BEGIN", u"ROLLBACK"}));
    EXPECT_FALSE(provider->InTransaction());
    // Nothing to change: nothing is sent, no transaction opened.
    EXPECT_EQ(table.GetField(2)->SetFieldName(table.GetField(2)->GetFieldName(), 0), 1);
    EXPECT_EQ(provider->TransactionCalls().size(), 4u);
}

TEST_F(TableChanges, AColumnRefreshReadsItsOwnCatalogPosition) {
    EXPECT_EQ(table.GetField(3)->SetNullable(1, 1), 1);
    const Texts sent = Sent();
    // A column refresh is cheap: the ALTER plus one query for the columns, not the ten statements
    // of a table reload.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], cat::ColumnsSQL(kSchema, kTable));
    EXPECT_EQ(U8(table.GetFieldName(3)), "created");
    // GetPosition counts from 1 as the catalog does, while GetField counts from 0, so column 3 has
    // position 4.
    EXPECT_EQ(table.GetMSSQLField(3)->GetPosition(), 4);
}

TEST_F(TableChanges, SetFieldInfoRefusesAForeignDescription) {
    class Foreign : public CZVMSSQLAzureFieldInfo {
    public:
        DBTypes GetDBType() const override { return static_cast<DBTypes>(7); }
    } foreign;
    // The description is refused with the same number 4 that AddFieldEx gives, and before any
    // statement is sent.
    try {
        table.GetField(1)->SetFieldInfo(&foreign, 0);
        FAIL() << "accepted";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), 4);
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TableChanges, AColumnByNameReadsTheRightPosition) {
    CZVMSSQLAzureField field;
    // The name is matched without regard to case, and the object then shows the catalog's
    // spelling.
    field.Create(&table, u"CREATED");
    EXPECT_EQ(U8(field.GetFieldName()), "created");
    EXPECT_EQ(field.GetPosition(), 4);
    try {
        field.Create(&table, u"absent");
        FAIL() << "accepted";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(U8(e.GetErrString()), "Invalid field name");
        // The same code 13 as for an unknown foreign key name; the text tells the two apart.
        EXPECT_EQ(e.GetErrCode(), 13);
    }
}

TEST_F(TableChanges, ARefusedTableRenameIsReported) {
    // Closing the connection makes the rename fail. SetTableName reports that with 0 instead of an
    // exception, and the object keeps its old name.
    connection.Close();
    EXPECT_EQ(table.SetTableName(u"New"), 0);
    EXPECT_EQ(U8(table.GetTableName()), U8(kTable));
}

TEST_F(TableChanges, LookupsFilterBySchema) {
    // Scripts a single row with the id 4711. The query asks for OBJECT_ID of the name with its
    // schema, so a table of the same name in another schema can't match.
    provider->ExpectQueryContaining(u"FROM sysobjects where xtype = 'U'",
                                    ResultSet().Column(u"name", adVarWChar, 128).Column(u"id", adInteger).Row(
                                        {ZVAdoValue(kTable), ZVAdoValue(4711)}));
    EXPECT_EQ(table.GetTableId(), 4711);
    EXPECT_EQ(Sent().at(0), u"SELECT [name] , id FROM sysobjects where xtype = 'U' AND id = "
                            u"OBJECT_ID(N'[sa''l]]es].[Or]]d''er x]')");
}

}  // namespace

namespace {

using namespace structure_test;

// Objects used before they are bound refuse with a clear exception.
TEST(UnboundStructure, RefusesInsteadOfCrashing) {
    // None of these objects has a connection behind it. The operations must notice this themselves
    // and throw the library's own exception.
    CZVMSSQLAzureTableSet set;
    EXPECT_THROW(set.RemoveTable(u"T", 0), CZVMSSQLAzureException);
    EXPECT_THROW(set.RenameTable(u"T", u"U", 0), CZVMSSQLAzureException);
    EXPECT_THROW(set.Create(nullptr), CZVMSSQLAzureException);
    CZVMSSQLAzureTable table;
    EXPECT_THROW(table.Create(&set, u"T", u"dbo", 0), CZVMSSQLAzureException);
    EXPECT_THROW(table.ClearAll(), CZVMSSQLAzureException);
    EXPECT_THROW(table.RemoveField(u"c", 0), CZVMSSQLAzureException);
    // With 1 as the last argument Create doesn't load anything, so it succeeds even on an unbound
    // set, and the table has no columns. Binding a column to such a table is still refused.
    table.Create(&set, u"T", u"dbo", 1);
    EXPECT_EQ(table.GetFieldCount(), 0);
    CZVMSSQLAzureField field;
    EXPECT_THROW(field.Create(&table, 1), CZVMSSQLAzureException);
}

}  // namespace
