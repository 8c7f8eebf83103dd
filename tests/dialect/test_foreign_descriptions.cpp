#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ExampleDatabase.h"
#include "model/CZVGenericInfo.h"

namespace {

using namespace dialect_test;

// SQL Server members placed in descriptions of another database system (the
// generic kind): validation and SQL generation must work through the
// generic interfaces alone.
struct ForeignDatabase : ::testing::Test {
    CZVGenericDatabaseInfo db;
    CZVGenericTableInfo* parent = new CZVGenericTableInfo();
    CZVGenericTableInfo* child = new CZVGenericTableInfo();

    CZVGenericFieldInfo* GenericColumn(CZVTableInfo* table, const char16_t* name, const char16_t* type, int nullable) {
        auto* f = new CZVGenericFieldInfo();
        f->SetName(name);
        f->SetSrcName(name);
        f->SetSQLType(type);
        f->SetNULLable(nullable);
        table->AddField(f);
        return f;
    }

    void SetUp() override {
        db.SetGarbageSymbols(u"$");
        db.SetVersion(u"MySQL 8.0");
        parent->SetName(u"parent");
        parent->SetSrcName(u"parent");
        child->SetName(u"child");
        child->SetSrcName(u"child");
        db.AddTable(parent);
        db.AddTable(child);
        GenericColumn(parent, u"id", u"int", 0);
        GenericColumn(parent, u"memo", u"TEXT", 1);
        GenericColumn(child, u"parent_id", u"INT", 0);
        auto* pk = new CZVGenericIndexInfo();
        pk->SetName(u"PRIMARY");
        pk->SetPrimaryKey(1);
        pk->SetUnique(1);
        pk->AddColumn(u"id");
        parent->AddIndex(pk);
        db.BindMembers();
    }
};

TEST_F(ForeignDatabase, SqlServerColumn) {
    auto* f = new CZVMSSQLAzureFieldInfo();
    f->SetName(u"cost$");
    f->SetSQLType(u"VARCHAR");
    f->SetSQLLength(20);
    child->AddField(f);
    EXPECT_EQ(f->GetCorrect(), teBadName);
    f->SetName(u"cost");
    EXPECT_EQ(f->GetCorrect(), teNone);
    EXPECT_EQ(U8(f->GetSQLTypeString()), "VARCHAR(20) NULL ");  // a version without "2000"
}

TEST_F(ForeignDatabase, SqlServerIndex) {
    auto* index = new CZVMSSQLAzureIndexInfo();
    index->SetName(u"IX_Memo");
    auto* entry = new CZVMSSQLAzureIndexFieldInfo();
    entry->FieldName = u"memo";
    index->fields.push_back(entry);
    parent->AddIndex(index);
    index->BindColumns();
    EXPECT_EQ(index->GetCorrect(), teIndexOnLargeObject);
    EXPECT_EQ(U8(index->CreateCommandIndex()),
              " CREATE  NONCLUSTERED  INDEX [IX_Memo] ON [parent] ([memo]);");
    CZVGenericIndexInfo generic;
    CZVObjectInfo& other = generic;
    EXPECT_FALSE(*index == other);
    index->SetName(u"IX$");
    EXPECT_EQ(index->GetCorrect(), teBadName);
}

TEST_F(ForeignDatabase, SqlServerForeignKey) {
    auto* key = new CZVMSSQLAzureForeignKeyInfo();
    key->SetName(u"fk_parent");
    key->SetReferencedTable(u"parent");
    auto* pair = new CZVMSSQLAzureForeignKeyFieldInfo();
    pair->FieldName = u"parent_id";
    pair->ReferencedFieldName = u"id";
    key->fields.push_back(pair);
    child->AddForeignKey(key);
    key->BindColumns();
    EXPECT_EQ(key->GetCorrect(), teNone);  // types compare without case
    // Generic tables have no schema: the names stand alone.
    EXPECT_EQ(U8(key->MSSQLBuildQuery()),
              "CONSTRAINT [fk_parent] FOREIGN KEY (\"parent_id\") REFERENCES \"parent\" ( \"id\" ) ON UPDATE NO "
              "ACTION ON DELETE NO ACTION");
    parent->indexes[0]->SetSelected(0);
    EXPECT_EQ(key->GetCorrect(), teForeignKeyNoKey);
    parent->indexes[0]->SetSelected(1);
    static_cast<CZVGenericFieldInfo*>(child->fields[0])->SetSQLType(u"BIGINT");
    EXPECT_EQ(key->GetCorrect(), teForeignKeyTypeMismatch);
}

}  // namespace
