// The table set over the scripted provider: listing, moving, dropping, renaming and the AddTableEx batch.

#include <gtest/gtest.h>

#include "StructureScriptedSupport.h"
#include "StructureDescriptions.h"
#include "frame/CZVMSSQLAzureException.h"

namespace {

using namespace structure_test;

// Two tables whose names need every kind of quoting: a ], a ', a " and a
// blank. Parent has a primary key; Child a primary key, an index over a
// column whose name needs quoting too, and a foreign key to Parent.
struct OddNames {
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> db = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    CZVMSSQLAzureTableInfo* parent = nullptr;
    CZVMSSQLAzureTableInfo* child = nullptr;
    CZVMSSQLAzureForeignKeyInfo* key = nullptr;

    OddNames() {
        db->SetVersion(u"Microsoft SQL Server 2019 ");
        parent = AddTable(*db, u"P]a'r\"ent x", u"dbo");
        AddColumn(parent, u"id", u"INT", 0, 0);
        AddIndex(parent, u"PK", {u"id"}, 1, 1);
        child = AddTable(*db, u"C]h'i\"ld x", u"dbo");
        AddColumn(child, u"id", u"INT", 0, 0);
        AddColumn(child, u"pa]r'e\"nt id", u"INT", 0, 1);
        AddColumn(child, u"note", u"NVARCHAR", 20, 1, 0, u"(N'a,,b')");
        AddIndex(child, u"PK", {u"id"}, 1, 1);
        AddIndex(child, u"IX", {u"-pa]r'e\"nt id"}, 0, 0);
        key = AddForeignKey(child, u"F]K'x", u"P]a'r\"ent x", {{u"pa]r'e\"nt id", u"id"}});
        key->SetEnforceIntegrity(1);
        db->BindMembers();
        db->CollectObjects();
    }
};

const char16_t kListDbo[] =
    u"SELECT [TABLE_NAME], [TABLE_SCHEMA] FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE='BASE TABLE' AND "
    u"([TABLE_NAME] != 'sysdiagrams' AND [TABLE_NAME]!= 'dtproperties' AND [TABLE_SCHEMA] = N'dbo') ORDER By "
    u"[TABLE_NAME]";

ResultSet TableList(std::initializer_list<std::pair<const char16_t*, const char16_t*>> rows) {
    ResultSet r;
    r.Column(u"TABLE_NAME", adVarWChar, 128).Column(u"TABLE_SCHEMA", adVarWChar, 128);
    for (const auto& [t, s] : rows) r.Row({ZVAdoValue(t), ZVAdoValue(s)});
    return r;
}

using TableSet = ScriptedStructureTest;

TEST_F(TableSet, ListsTheSchemasBaseTablesAndMovesByNameIgnoringCase) {
    provider->ExpectQuery(kListDbo, TableList({{u"Customers", u"dbo"}, {u"Orders", u"dbo"}}));
    set.Create(&connection);
    EXPECT_EQ(Sent(), (Texts{kListDbo}));
    EXPECT_EQ(U8(set.GetTableName()), "Customers");
    EXPECT_EQ(set.MoveTo(u"orders"), 1);
    EXPECT_EQ(U8(set.GetTableName()), "Orders");
    EXPECT_EQ(set.MoveTo(u"nothing"), 0);
    EXPECT_EQ(set.GetEOF(), 1);
    EXPECT_EQ(U8(set.GetTableName()), "");
    EXPECT_EQ(set.MovePrev(), 0);
}

TEST_F(TableSet, SchemaOfATableNameIsFoundWithItsExactSpelling) {
    provider->ExpectQueryContaining(u"FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE='BASE TABLE' AND ([TABLE_NAME] "
                                    u"!= 'sysdiagrams' AND [TABLE_NAME]!= 'dtproperties') ORDER",
                                    TableList({{u"Orders", u"sales"}}));
    EXPECT_EQ(U8(set.GetTableSchemaByTableName(u"Orders")), "sales");
    EXPECT_EQ(U8(set.GetTableSchemaByTableName(u"orders")), "");
}

TEST_F(TableSet, SettingsWithoutSchemaWorkInDbo) {
    UseSchema(u"");
    EXPECT_EQ(U8(set.GetTableSchema()), "dbo");
    set.Create(&connection);
    EXPECT_EQ(Sent(), (Texts{kListDbo}));
}

TEST_F(TableSet, DropAndRenameNameTheTableWithTheSetsSchema) {
    UseSchema(u"s]a'l");
    EXPECT_EQ(set.RemoveTable(u"T]1 'x\"", 0), 1);
    EXPECT_EQ(set.RenameTable(u"T]1 'x\"", u"U'2", 0), 1);
    EXPECT_EQ(Sent(), (Texts{u"DROP TABLE [s]]a'l].[T]]1 'x\"]", u"exec sp_rename N'[s]]a''l].[T]]1 ''x\"]' , N'U''2'"}));
}

TEST_F(TableSet, DropWithoutANameSendsNothing) {
    EXPECT_EQ(set.RemoveTable(u"", 1), 0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TableSet, RefreshReopensTheList) {
    set.RemoveTable(u"T", 1);
    EXPECT_EQ(Sent(), (Texts{u"DROP TABLE [dbo].[T]", kListDbo}));
}

TEST_F(TableSet, AddTableExSendsOneTransactionWithKeysIndexesAndChecks) {
    OddNames d;
    EXPECT_EQ(set.AddTableEx(d.child, 0), 1);
    const std::u16string expected =
        u"SET XACT_ABORT ON; BEGIN TRANSACTION; "
        u"CREATE TABLE [dbo].[C]]h'i\"ld x] ([id] INT NOT NULL  ,[pa]]r'e\"nt id] INT NULL  ,[note] NVARCHAR(20) NULL  "
        u"DEFAULT N'a,,b'  CONSTRAINT  [C]]h'i\"ld x_PK]  PRIMARY KEY  CLUSTERED  ([id]),CONSTRAINT [F]]K'x] FOREIGN "
        u"KEY (\"pa]r'e\"\"nt id\") REFERENCES \"dbo\".\"P]a'r\"\"ent x\" ( \"id\" ) ON UPDATE NO ACTION ON DELETE NO "
        u"ACTION);  CREATE  NONCLUSTERED  INDEX [IX] ON [dbo].[C]]h'i\"ld x] ([pa]]r'e\"nt id] DESC); "
        u"ALTER TABLE [dbo].[C]]h'i\"ld x] CHECK CONSTRAINT [F]]K'x]; COMMIT TRANSACTION; SET XACT_ABORT OFF;";
    EXPECT_EQ(Sent(), (Texts{expected}));
    // The preview is the same text, sent nowhere.
    provider->ClearStatements();
    EXPECT_EQ(set.BuildAddTableSQL(d.child), expected);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(TableSet, AddTableExWritesIndexesInTheSchemaItCreatesTheTableIn) {
    OddNames d;
    d.child->SetTableSchema(u"elsewhere");
    UseSchema(u"sales");
    const std::u16string batch = set.BuildAddTableSQL(d.child);
    EXPECT_NE(batch.find(u"INDEX [IX] ON [sales].[C]]h'i\"ld x]"), std::u16string::npos) << U8(batch);
    EXPECT_EQ(batch.find(u"elsewhere"), std::u16string::npos) << U8(batch);
    EXPECT_EQ(U8(d.child->GetTableSchema()), "elsewhere");
}

TEST_F(TableSet, AddTableExWithOnlyAPrimaryKeyEndsAfterTheParenthesis) {
    OddNames d;
    EXPECT_EQ(U8(set.BuildAddTableSQL(d.parent)),
              "SET XACT_ABORT ON; BEGIN TRANSACTION; CREATE TABLE [dbo].[P]]a'r\"ent x] ([id] INT NOT NULL   "
              "CONSTRAINT  [P]]a'r\"ent x_PK]  PRIMARY KEY  CLUSTERED  ([id]));  COMMIT TRANSACTION; SET XACT_ABORT "
              "OFF;");
}

TEST_F(TableSet, AddTableExWritesNocheckForAKeyThatIsNotEnforced) {
    OddNames d;
    d.key->SetEnforceIntegrity(0);
    const std::u16string batch = set.BuildAddTableSQL(d.child);
    EXPECT_NE(batch.find(u"; ALTER TABLE [dbo].[C]]h'i\"ld x] NOCHECK CONSTRAINT [F]]K'x]; COMMIT"),
              std::u16string::npos)
        << U8(batch);
}

// A key whose referenced table is not in the database description yields no
// clause: no separator is left for it and no CHECK names it.
// A key whose referenced table is outside the description is never left
// out silently (the table came back without it, and AddTableEx said 1): the
// call fails before anything is sent, naming the key.
TEST_F(TableSet, AddTableExRefusesAKeyItCannotWrite) {
    OddNames d;
    d.key->SetReferencedTableID(u"{not there}");
    try {
        set.AddTableEx(d.child, 0);
        ADD_FAILURE() << "a key that cannot be written was accepted";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(U8(e.GetErrMessage()).find("F]K'x"), std::string::npos) << U8(e.GetErrMessage());
    }
    EXPECT_TRUE(Sent().empty());
    // Deferred instead: the table without it, the key as its own statement.
    d.key->SetReferencedTableID(d.parent->GetID());
    const auto parts = CZVMSSQLAzureTableSet::BuildTableStatements(d.child, u"dbo", false);
    EXPECT_EQ(parts.createTable.find(u"FOREIGN KEY"), std::u16string::npos) << U8(parts.createTable);
    EXPECT_EQ(U8(parts.keys).rfind(" ALTER TABLE [dbo].[C]]h'i\"ld x] ADD CONSTRAINT [F]]K'x] FOREIGN KEY", 0), 0u)
        << U8(parts.keys);
}

TEST_F(TableSet, AddTableExLeavesOutUnselectedColumns) {
    OddNames d;
    d.child->fields[2]->SetSelected(0);
    EXPECT_EQ(set.BuildAddTableSQL(d.child).find(u"[note]"), std::u16string::npos);
}

struct RefusalCase {
    const char* name;
    void (*spoil)(OddNames&);
    const char* text;
    int code;
};

// A description this dialect does not accept is refused before anything is
// sent, with the text and code the host reads.
class AddTableExRefuses : public ScriptedStructureTest, public ::testing::WithParamInterface<RefusalCase> {};

class ForeignColumn : public CZVMSSQLAzureFieldInfo {
public:
    DBTypes GetDBType() const override { return static_cast<DBTypes>(7); }
};
class ForeignTable : public CZVMSSQLAzureTableInfo {
public:
    DBTypes GetDBType() const override { return static_cast<DBTypes>(7); }
};
class SameDialectTable : public CZVMSSQLAzureTableInfo {
public:
    DBTypes GetDBType() const override { return dbSameDialect; }
};
class ForeignIndex : public CZVMSSQLAzureIndexInfo {
public:
    DBTypes GetDBType() const override { return static_cast<DBTypes>(7); }
};

TEST_P(AddTableExRefuses, BeforeSendingAnything) {
    OddNames d;
    GetParam().spoil(d);
    try {
        set.AddTableEx(d.child, 1);
        FAIL() << "accepted";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(U8(e.GetErrString()), GetParam().text);
        EXPECT_EQ(e.GetErrCode(), GetParam().code);
    }
    EXPECT_TRUE(Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Descriptions, AddTableExRefuses,
    ::testing::Values(
        RefusalCase{"NoColumns", [](OddNames& d) { d.child->fields.Clear(); }, "No fields in table", 2},
        RefusalCase{"ForeignColumn",
                    [](OddNames& d) {
                        auto* f = new ForeignColumn();
                        f->SetName(u"x");
                        d.child->AddField(f);
                    },
                    "Error Data Base Type", 1},
        RefusalCase{"UnselectedForeignIndex",
                    [](OddNames& d) {
                        auto* i = new ForeignIndex();
                        i->SetName(u"i");
                        i->SetSelected(0);
                        d.child->AddIndex(i);
                    },
                    "Error Data Base Type", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableSet, AddTableExRefusesATableOfAnotherDatabaseKind) {
    ForeignTable t;
    t.SetName(u"T");
    AddColumn(&t, u"id", u"INT", 0, 0);
    EXPECT_THROW(set.AddTableEx(&t, 0), CZVMSSQLAzureException);
    SameDialectTable same;
    same.SetName(u"T");
    auto* f = new ForeignColumn();
    f->SetName(u"x");
    f->SetSQLType(u"INT");
    same.AddField(f);
    EXPECT_EQ(set.AddTableEx(&same, 0), 1);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(TableSet, AFailedBatchIsRolledBackAndReported) {
    OddNames d;
    provider->FailOnContaining(u"CREATE TABLE", E_FAIL, u"There is already an object named 'C' in the database.");
    EXPECT_THROW(set.AddTableEx(d.child, 1), CZVMSSQLAzureException);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], u"IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION; SET XACT_ABORT OFF;");
}

TEST_F(TableSet, ABatchOnAClosedConnectionIsReportedAsFailure) {
    OddNames d;
    connection.Close();
    try {
        set.AddTableEx(d.parent, 0);
        FAIL() << "accepted";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(U8(e.GetErrString()), "Error in creating MS SQL Table");
        EXPECT_EQ(e.GetErrCode(), 1);
    }
}

TEST_F(TableSet, TheConnectionHandsOutOneSetBoundToItself) {
    CZVMSSQLAzureTableSet* own = connection.GetTableSet();
    EXPECT_EQ(own->GetDatabaseConnection(), &connection);
    EXPECT_EQ(connection.GetTableSet(), own);
    EXPECT_EQ(Sent(), (Texts{kListDbo}));
    CZVMSSQLAzureDatabaseConnection closed;
    EXPECT_EQ(closed.GetTableSet()->GetDatabaseConnection(), nullptr);
}

TEST_F(TableSet, CorrectNameIsEmptyAndSpecialSymbolsAreTheConnections) {
    EXPECT_EQ(U8(set.CorrectName(u"any")), "");
    EXPECT_EQ(set.GetSpecialSymbols(), connection.GetSpecialSymbols());
    EXPECT_EQ(set.GetDatabaseConnection(), &connection);
    EXPECT_EQ(U8(set.AdjustName(u"Keep")), "Keep");
}

}  // namespace
