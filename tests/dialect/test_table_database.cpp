#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ExampleDatabase.h"
#include "dialect/CZVMSSQLAzureClassFactory.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/CZVMemorySerializer.h"

namespace {

using namespace dialect_test;

TEST(TableDialect, ColumnsByPosition) {
    Example ex;
    EXPECT_EQ(ex.orders->GetFieldByPosition(1), ex.orders->fields[0]);
    EXPECT_EQ(ex.orders->GetFieldByPosition(4), ex.orders->fields[3]);
    EXPECT_EQ(ex.orders->GetFieldByPosition(0), nullptr);
    EXPECT_EQ(ex.orders->GetFieldByPosition(5), nullptr);
    EXPECT_EQ(ex.orders->GetFieldByPosition(-1), nullptr);
}

TEST(TableDialect, StoreAndCopy) {
    Example ex;
    CZVMemorySerializer store;
    store.OpenSection(u"Table1", 1);
    ex.orders->Serialize(&store);
    std::vector<std::u16string> sections = store.GetSectionNames();
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(U8(sections.back()), "MSSQL");
    store.OpenSection(u"MSSQL", 0);
    EXPECT_TRUE(store.GetKeyNames().empty());
    EXPECT_TRUE(store.GetSectionNames().empty());
    store.CloseSection();

    CZVMSSQLAzureClassFactory factory;
    CZVMSSQLAzureTableInfo restored;
    restored.UnSerialize(&store, &factory);
    store.CloseSection();
    EXPECT_EQ(U8(restored.GetName()), "Orders");
    EXPECT_EQ(U8(restored.GetTableSchema()), "");
    ASSERT_EQ(restored.fields.size(), 4u);
    EXPECT_NE(dynamic_cast<CZVMSSQLAzureFieldInfo*>(restored.fields[0]), nullptr);
    ASSERT_EQ(restored.indexes.size(), 2u);
    EXPECT_NE(dynamic_cast<CZVMSSQLAzureIndexInfo*>(restored.indexes[0]), nullptr);
    ASSERT_EQ(restored.foreignKeys.size(), 1u);
    EXPECT_NE(dynamic_cast<CZVMSSQLAzureForeignKeyInfo*>(restored.foreignKeys[0]), nullptr);

    std::unique_ptr<CZVObjectInfo> copy(ex.orders->Clone(0));
    auto* table = dynamic_cast<CZVMSSQLAzureTableInfo*>(copy.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(U8(table->GetTableSchema()), "dbo");
    EXPECT_EQ(U8(table->GetID()), U8(ex.orders->GetID()));
    EXPECT_FALSE(*table == *ex.orders);
    EXPECT_TRUE(*table != *ex.orders);
    EXPECT_EQ(table->GetDBType(), dbMSSQLAzure);

    // A filter kept by the table is a SQL Server filter.
    CZVMSSQLAzureFilterInfo filter;
    auto* item = new CZVMSSQLAzureFilterItemInfo();
    item->Set(u"total", 4, CZVVariant(std::u16string(u"5"), dtNumber), 0);
    filter.AddItem(item);
    ex.orders->SetFilter(&filter);
    ASSERT_NE(ex.orders->GetFilter(), nullptr);
    EXPECT_EQ(U8(ex.orders->GetFilter()->BuildQuery()), "([total]>5)");
}

TEST(DatabaseDialect, CollectedObjects) {
    Example ex;
    // Two more indexes per table.
    AddIndex(ex.customers, u"IX_Name", {u"name"}, 0, 0);
    AddIndex(ex.customers, u"IX_City", {u"city"}, 0, 0);
    AddIndex(ex.orders, u"IX_Total", {u"total"}, 0, 0);
    AddColumn(ex.customers, u"best_order", u"INT", 0, 1);
    AddForeignKey(ex.customers, u"FK_Best", u"Orders", {{u"best_order", u"id"}});
    ex.db->BindMembers();
    ex.db->CollectObjects();
    EXPECT_EQ(ex.db->GetCollectedIndexes().size(), 2u);
    EXPECT_EQ(ex.db->GetCollectedForeignKeys().size(), 2u);
    ex.db->CollectObjects();
    ASSERT_EQ(ex.db->GetCollectedIndexes().size(), 2u);
    EXPECT_EQ(ex.db->GetCollectedIndexes()[0], ex.customersPk);
    EXPECT_EQ(ex.db->GetCollectedIndexes()[1], ex.ordersPk);
    EXPECT_EQ(ex.db->GetCollectedForeignKeys().size(), 2u);

    std::unique_ptr<CZVObjectInfo> copy(ex.db->Clone(0));
    auto* db = dynamic_cast<CZVMSSQLAzureDatabaseInfo*>(copy.get());
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->GetCollectedIndexes().size(), 6u);
    EXPECT_EQ(db->GetCollectedForeignKeys().size(), 2u);
    for (CZVIndexInfo* index : db->GetCollectedIndexes()) {
        EXPECT_EQ(index->GetTable()->GetDatabase(), db);  // the copy's own members
    }

    CZVMSSQLAzureDatabaseInfo assigned;
    assigned = *ex.db;
    EXPECT_EQ(assigned.GetCollectedIndexes().size(), 6u);
    for (CZVIndexInfo* index : assigned.GetCollectedIndexes()) {
        EXPECT_EQ(index->GetTable()->GetDatabase(), &assigned);
    }
    ex.db.reset();  // the assigned copy does not point into the source
    EXPECT_EQ(assigned.GetCollectedForeignKeys().size(), 2u);
    EXPECT_EQ(assigned.GetCollectedForeignKeys()[0]->GetTable()->GetDatabase(), &assigned);
}

TEST(DatabaseDialect, FixedAnswers) {
    CZVMSSQLAzureDatabaseInfo a, b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_EQ(a.GetDBType(), dbMSSQLAzure);
    EXPECT_EQ(a.GetCorrect(), teNone);
    EXPECT_EQ(a.GetHaveTriggers(), 1);
    EXPECT_EQ(a.GetHaveBidirectional(), 1);
    a.GetSupportedTableTypes()->push_back(u"BASE TABLE");
    EXPECT_TRUE(a.GetSupportedTableTypes()->empty());
    a.GetSupportedCharSets()->push_back(u"UTF-8");
    std::unique_ptr<CZVObjectInfo> copy(a.Clone(0));
    EXPECT_EQ(static_cast<CZVMSSQLAzureDatabaseInfo*>(copy.get())->GetSupportedCharSets()->size(), 1u);
}

TEST(ClassFactory, MakesSqlServerDescriptions) {
    CZVMSSQLAzureClassFactory factory;
    for (int type : {20, 8, 0}) {
        std::unique_ptr<CZVDatabaseInfo> db(factory.CreateDatabaseInfo(type));
        EXPECT_NE(dynamic_cast<CZVMSSQLAzureDatabaseInfo*>(db.get()), nullptr);
        std::unique_ptr<CZVTableInfo> table(factory.CreateTableInfo(type));
        EXPECT_NE(dynamic_cast<CZVMSSQLAzureTableInfo*>(table.get()), nullptr);
        std::unique_ptr<CZVQueryInfo> view(factory.CreateQueryInfo(type));
        EXPECT_NE(dynamic_cast<CZVMSSQLAzureQueryInfo*>(view.get()), nullptr);
        std::unique_ptr<CZVFieldInfo> field(factory.CreateFieldInfo(type));
        EXPECT_NE(dynamic_cast<CZVMSSQLAzureFieldInfo*>(field.get()), nullptr);
        std::unique_ptr<CZVIndexInfo> index(factory.CreateIndexInfo(type));
        EXPECT_NE(dynamic_cast<CZVMSSQLAzureIndexInfo*>(index.get()), nullptr);
        std::unique_ptr<CZVForeignKeyInfo> key(factory.CreateForeignKeyInfo(type));
        EXPECT_NE(dynamic_cast<CZVMSSQLAzureForeignKeyInfo*>(key.get()), nullptr);
        std::unique_ptr<CZVFilterInfo> filter(factory.CreateFilterInfo(type));
        EXPECT_NE(dynamic_cast<CZVMSSQLAzureFilterInfo*>(filter.get()), nullptr);
        std::unique_ptr<CZVFilterItemInfo> item(factory.CreateFilterItemInfo(type));
        EXPECT_NE(dynamic_cast<CZVMSSQLAzureFilterItemInfo*>(item.get()), nullptr);
    }
    EXPECT_THROW(factory.CreateTableInfo(3), CZVMSSQLAzureException);
    EXPECT_THROW(factory.CreateFieldInfo(-1), CZVMSSQLAzureException);
}

TEST(ClassFactory, DatabaseRoundTrip) {
    Example ex;
    ex.db->SetGarbageSymbols(u"$");
    CZVMemorySerializer store;
    store.OpenSection(u"Database", 1);
    ex.db->Serialize(&store);
    store.CloseSection();

    CZVMSSQLAzureClassFactory factory;
    CZVMSSQLAzureDatabaseInfo restored;
    store.OpenSection(u"Database", 0);
    restored.UnSerialize(&store, &factory);
    store.CloseSection();
    restored.AdoptMembers();
    restored.BindMembers();
    restored.CollectObjects();
    ASSERT_EQ(restored.tables.size(), 2u);
    auto* orders = dynamic_cast<CZVMSSQLAzureTableInfo*>(restored.GetTableByName(u"Orders"));
    ASSERT_NE(orders, nullptr);
    ASSERT_EQ(orders->fields.size(), 4u);
    EXPECT_EQ(U8(restored.GetGarbageSymbols()), "$");
    ASSERT_EQ(orders->indexes.size(), 2u);
    EXPECT_NE(dynamic_cast<CZVMSSQLAzureIndexInfo*>(orders->indexes[1]), nullptr);
    EXPECT_EQ(orders->indexes[1]->GetTable(), orders);
}

}  // namespace
