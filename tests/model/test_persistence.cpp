#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "ModelTestSupport.h"
#include "frame/CZVFileSerializer.h"
#include "frame/CZVMSSQLAzureException.h"

using namespace modeltest;

namespace {

void Write(CZVDatabaseInfo& db, CZVSerializer& store) {
    store.OpenSection(u"Database", 1);
    db.Serialize(&store);
    store.CloseSection();
}

std::unique_ptr<CZVGenericDatabaseInfo> Read(CZVSerializer& store, CZVClassFactory* factory) {
    auto db = std::make_unique<CZVGenericDatabaseInfo>();
    store.OpenSection(u"Database", 0);
    db->UnSerialize(&store, factory);
    store.CloseSection();
    db->AdoptMembers();
    db->BindMembers();
    return db;
}

void ExpectRestoredSample(CZVGenericDatabaseInfo& original, CZVGenericDatabaseInfo& restored) {
    ExpectSameDatabase(original, restored, false);
    // Indexes and foreign keys keep only their common state in the store:
    // their columns and the referenced table are read again from the
    // catalog by the host.
    CZVTableInfo* orders = restored.GetTableBySrcName(u"Orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_TRUE(orders->foreignKeys[0]->fields.empty());
    EXPECT_TRUE(orders->indexes[0]->fields.empty());
    EXPECT_EQ(orders->fields[0]->GetTable(), orders);
    ASSERT_NE(orders->GetFilter(), nullptr);
    EXPECT_U16EQ(orders->GetFilter()->GetItem(0)->GetValue().GetStringValue(), u"100.5");
}

TEST(Persistence, RoundTripThroughTheMemoryStore) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    CZVMemorySerializer store;
    Write(*db, store);
    CZVGenericClassFactory factory;
    auto restored = Read(store, &factory);
    ExpectRestoredSample(*db, *restored);

    // Writing the restored tree gives the same store.
    CZVMemorySerializer again;
    Write(*restored, again);
    EXPECT_EQ(Dump(store), Dump(again));
}

TEST(Persistence, RoundTripThroughTheFileStore) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    std::string path = (std::filesystem::temp_directory_path() /
                        ("zv_model_" + std::to_string(::getpid()) + ".json"))
                           .string();
    {
        CZVFileSerializer store(zv::FromUtf8(path));
        Write(*db, store);
        store.Save();
    }
    CZVFileSerializer loaded(zv::FromUtf8(path));
    CZVGenericClassFactory factory;
    auto restored = Read(loaded, &factory);
    std::remove(path.c_str());
    ExpectRestoredSample(*db, *restored);
    CZVMemorySerializer direct;
    Write(*db, direct);
    EXPECT_EQ(Dump(loaded), Dump(direct));
}

TEST(Persistence, WritingASmallerTreeIntoTheSameStoreLeavesNoStaleMembers) {
    // A host saves its choices into the store it read them from; members it
    // removed in between must not come back on the next load.
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    CZVMemorySerializer store;
    Write(*db, store);

    db->RemoveQuery(db->views.back());
    db->RemoveTable(db->tables.back());
    CZVTableInfo* orders = db->GetTableBySrcName(u"Orders");
    ASSERT_NE(orders, nullptr);
    orders->RemoveField(orders->fields.back());
    orders->RemoveIndex(orders->indexes.back());
    orders->RemoveForeignKey(orders->foreignKeys.back());
    orders->GetFilter()->RemoveItem(1);
    Write(*db, store);

    CZVGenericClassFactory factory;
    auto restored = Read(store, &factory);
    ExpectSameDatabase(*db, *restored, false);
    ASSERT_EQ(restored->tables.size(), 2u);
    EXPECT_EQ(restored->views.size(), 1u);
    CZVTableInfo* restoredOrders = restored->GetTableBySrcName(u"Orders");
    ASSERT_NE(restoredOrders, nullptr);
    EXPECT_EQ(restoredOrders->fields.size(), 2u);
    EXPECT_TRUE(restoredOrders->indexes.empty());
    EXPECT_TRUE(restoredOrders->foreignKeys.empty());
    ASSERT_NE(restoredOrders->GetFilter(), nullptr);
    EXPECT_EQ(restoredOrders->GetFilter()->GetItemCount(), 1);

    // The store is the one a fresh write gives.
    CZVMemorySerializer fresh;
    Write(*db, fresh);
    EXPECT_EQ(Dump(store), Dump(fresh));
}

TEST(Persistence, SectionLayoutOfADatabase) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    CZVMemorySerializer store;
    db->Serialize(&store);
    EXPECT_EQ(store.GetSectionNames(), (std::vector<std::u16string>{u"Options", u"Common", u"Queries", u"Tables"}));
    store.OpenSection(u"Options", 0);
    EXPECT_EQ(store.GetKeyNames(),
              (std::vector<std::u16string>{u"Selected", u"LowerCase", u"OverwriteDatabase",
                                           u"CloseExistingConnections", u"OverwriteTables", u"AutoStructureUpdate",
                                           u"CreateLogsEnabled", u"CreateDiff", u"CreateUndiff", u"BulkInsert",
                                           u"Quant", u"CaseState", u"MaxThreads", u"MaxQuant",
                                           u"UseHistoryCopyData", u"BidirectionalSync", u"CleanHistoryAfterUse",
                                           u"WithTriggers", u"WithBidirectional", u"HandleSelectedObjects"}));
    EXPECT_EQ(store.ReadInt(u"CaseState", 0), -2);
    store.CloseSection();
    store.OpenSection(u"Common", 0);
    EXPECT_U16EQ(store.ReadString(u"SchemaName", u"", 0), u"dbo");
    EXPECT_U16EQ(store.ReadString(u"GarbageSymbols", u"", 0), u"$#");
    store.CloseSection();
    store.OpenSection(u"Queries", 0);
    EXPECT_EQ(store.GetSectionNames(), (std::vector<std::u16string>{u"Query1", u"Query2"}));
    store.CloseSection();
    store.OpenSection(u"Tables", 0);
    EXPECT_EQ(store.GetSectionNames(), (std::vector<std::u16string>{u"Table1", u"Table2", u"Table3"}));
    store.OpenSection(u"Table2", 0);
    EXPECT_EQ(store.GetSectionNames(), (std::vector<std::u16string>{u"Options", u"Common", u"Fields", u"Indexes",
                                                                    u"ForeignKeys", u"Filter"}));
    store.OpenSection(u"Fields", 0);
    EXPECT_EQ(store.GetSectionNames(), (std::vector<std::u16string>{u"Field1", u"Field2", u"Field3"}));
    store.CloseSection();
    store.OpenSection(u"Filter", 0);
    EXPECT_EQ(store.ReadInt(u"DBType", -1), 0);
    EXPECT_U16EQ(store.ReadString(u"SQLQuery", u"", 0), u"Total > 10");
    EXPECT_EQ(store.GetSectionNames(), (std::vector<std::u16string>{u"Condition1", u"Condition2"}));
    store.OpenSection(u"Condition2", 0);
    EXPECT_U16EQ(store.ReadString(u"FieldID", u"", 0), u"CustomerId");
    EXPECT_EQ(store.ReadInt(u"Condition", 0), 1);
    EXPECT_EQ(store.ReadInt(u"ConditionAdd", 0), 1);
    EXPECT_EQ(store.ExistSection(u"Value"), 1);
    store.CloseSection();
    store.CloseSection();
    store.CloseSection();
    store.CloseSection();
    EXPECT_EQ(store.GetDepth(), 0);
}

TEST(Persistence, MembersAreRestoredInTheOrderTheStoreListsThem) {
    CZVMemorySerializer store;
    store.OpenSection(u"Fields", 1);
    for (const char16_t* name : {u"Field2", u"Field1", u"Other"}) {
        store.OpenSection(name, 1);
        store.OpenSection(u"Common", 1);
        store.WriteString(u"Name", name, 0);
        store.CloseSection();
        store.CloseSection();
    }
    store.CloseSection();
    CZVGenericTableInfo table;
    CZVGenericClassFactory factory;
    table.UnSerialize(&store, &factory);
    ASSERT_EQ(table.fields.size(), 3u);
    EXPECT_U16EQ(table.fields[0]->GetName(), u"Field2");
    EXPECT_U16EQ(table.fields[2]->GetName(), u"Other");
    EXPECT_EQ(table.GetFilter(), nullptr);
    EXPECT_TRUE(table.foreignKeys.empty());
    EXPECT_EQ(table.fields[0]->GetTable(), nullptr);  // restored members are not bound
}

TEST(Persistence, OddStoresGiveDefaultsNotCrashes) {
    CZVMemorySerializer store;
    store.OpenSection(u"Options", 1);
    store.WriteString(u"OverwriteDatabase", u"not a number", 0);
    store.WriteString(u"MaxQuant", u"12", 0);
    store.CloseSection();
    store.OpenSection(u"Unexpected", 1);
    store.WriteInt(u"Whatever", 5);
    store.CloseSection();
    store.OpenSection(u"Tables", 1);
    store.WriteInt(u"StrayValue", 1);
    store.OpenSection(u"Junk", 1);  // a table section without any known key
    store.OpenSection(u"Fields", 1);
    store.OpenSection(u"Field1", 1);
    store.CloseSection();
    store.CloseSection();
    store.OpenSection(u"Filter", 1);
    store.OpenSection(u"Condition1", 1);  // a condition without its value section
    store.WriteString(u"FieldID", u"x", 0);
    store.CloseSection();
    store.CloseSection();
    store.CloseSection();
    store.CloseSection();

    CZVGenericDatabaseInfo db;
    CZVGenericClassFactory factory;
    db.UnSerialize(&store, &factory);
    EXPECT_EQ(store.GetDepth(), 0);
    EXPECT_EQ(db.GetOverwriteDatabase(), 1);
    EXPECT_EQ(db.GetMaxQuant(), 12);
    ASSERT_EQ(db.tables.size(), 1u);
    CZVTableInfo* table = db.tables[0];
    EXPECT_EQ(table->GetCopyStructure(), 1);
    EXPECT_EQ(table->GetSyncDrop(), 1);
    EXPECT_EQ(table->GetOverwriteTable(), 0);
    ASSERT_EQ(table->fields.size(), 1u);
    EXPECT_EQ(table->fields[0]->GetState(), 0);
    ASSERT_NE(table->GetFilter(), nullptr);
    ASSERT_EQ(table->GetFilter()->GetItemCount(), 1);
    EXPECT_U16EQ(table->GetFilter()->GetItem(0)->GetFieldID(), u"x");
    EXPECT_U16EQ(table->GetFilter()->GetItem(0)->GetValue().GetStringValue(), u"");
}

// A factory that makes nothing.
class EmptyFactory : public CZVGenericClassFactory {
public:
    CZVTableInfo* CreateTableInfo(int) override { return nullptr; }
    CZVFieldInfo* CreateFieldInfo(int) override { return nullptr; }
};

TEST(Persistence, MissingFactoryOrEmptyFactoryResultIsAClearError) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    CZVMemorySerializer store;
    db->Serialize(&store);

    CZVGenericDatabaseInfo noFactory;
    EXPECT_THROW(noFactory.UnSerialize(&store, nullptr), CZVMSSQLAzureException);
    EXPECT_EQ(store.GetDepth(), 0);  // the failed read leaves the store where it was

    EmptyFactory empty;
    CZVGenericDatabaseInfo nothing;

    try {
        nothing.UnSerialize(&store, &empty);
        FAIL() << "no exception";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_NE(U8(e.GetErrString()).find("Table1"), std::string::npos) << U8(e.GetErrString());
    }

    // A table with columns but a factory that makes no columns.
    CZVMemorySerializer tableStore;
    db->tables[0]->Serialize(&tableStore);
    CZVGenericTableInfo table;
    EXPECT_THROW(table.UnSerialize(&tableStore, &empty), CZVMSSQLAzureException);

    // A database without lists needs no factory.
    CZVGenericDatabaseInfo bare;
    CZVMemorySerializer bareStore;
    bare.Serialize(&bareStore);
    CZVGenericDatabaseInfo restored;
    EXPECT_NO_THROW(restored.UnSerialize(&bareStore, nullptr));
}

TEST(Persistence, ViewsKeepOnlyTheCommonState) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    CZVQueryInfo* view = db->views[0];
    CZVMemorySerializer store;
    view->Serialize(&store, 0);
    EXPECT_EQ(store.GetSectionNames(), (std::vector<std::u16string>{u"Options", u"Common"}));
    CZVQueryInfo restored;
    restored.UnSerialize(&store, nullptr);
    ExpectSameObject(*view, restored, false);
    EXPECT_TRUE(restored.selectList.empty());
    EXPECT_U16EQ(restored.GetSQL(), u"");
}

}  // namespace
