#include <gtest/gtest.h>

#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

TEST(DatabaseInfo, NewDescriptionHasInitialOptions) {
    CZVGenericDatabaseInfo db;
    EXPECT_EQ(db.GetBulkInsert(), 1);
    EXPECT_EQ(db.GetMaxThreads(), 1);
    EXPECT_EQ(db.GetMaxQuant(), 100);
    EXPECT_EQ(db.GetUseHistoryCopyData(), 1);
    EXPECT_EQ(db.GetCleanHistoryAfterUse(), 1);
    EXPECT_EQ(db.GetOverwriteDatabase(), 0);
    EXPECT_EQ(db.GetAutoStructureUpdate(), 0);
    EXPECT_EQ(db.GetQuant(), 0);
    EXPECT_EQ(db.GetCaseState(), 0);
    EXPECT_U16EQ(db.GetVersion(), u"");
    EXPECT_U16EQ(db.GetSchemaName(), u"");
    EXPECT_TRUE(db.tables.empty());
    EXPECT_TRUE(db.views.empty());
    EXPECT_EQ(db.GetHaveTriggers(), 0);
    EXPECT_EQ(db.GetHaveBidirectional(), 0);
    EXPECT_FALSE(db.IsFileDatabase());
}

TEST(DatabaseInfo, MissingOptionKeysGiveTheReadDefaults) {
    CZVMemorySerializer empty;
    CZVGenericDatabaseInfo db;
    CZVGenericClassFactory factory;
    db.UnSerialize(&empty, &factory);
    EXPECT_EQ(db.GetOverwriteDatabase(), 1);
    EXPECT_EQ(db.GetAutoStructureUpdate(), 1);
    EXPECT_EQ(db.GetMaxThreads(), 1);
    EXPECT_EQ(db.GetMaxQuant(), 1);
    EXPECT_EQ(db.GetBulkInsert(), 0);
    EXPECT_EQ(db.GetUseHistoryCopyData(), 0);
    EXPECT_EQ(db.GetCleanHistoryAfterUse(), 0);
    EXPECT_TRUE(db.tables.empty());
}

TEST(DatabaseInfo, NarrowOptionsAreNarrowedWhenRead) {
    CZVMemorySerializer store;
    store.OpenSection(u"Options", 1);
    store.WriteInt(u"MaxThreads", 300);
    store.WriteInt(u"CaseState", -5);
    store.CloseSection();
    CZVGenericDatabaseInfo db;
    db.UnSerialize(&store, nullptr);
    EXPECT_EQ(db.GetMaxThreads(), 44);
    EXPECT_EQ(db.GetCaseState(), -5);

    db.SetCaseState(-7);
    db.SetMaxThreads(200);
    CZVMemorySerializer out;
    db.Serialize(&out);
    out.OpenSection(u"Options", 0);
    EXPECT_EQ(out.ReadInt(u"CaseState", 0), -7);
    EXPECT_EQ(out.ReadInt(u"MaxThreads", 0), 200);
    out.CloseSection();
}

TEST(DatabaseInfo, SelectionFollowsTheTables) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    EXPECT_EQ(db->GetSelected(), 1);
    db->SetSelected(0);
    EXPECT_EQ(db->GetSelected(), 0);
    for (CZVTableInfo* table : db->tables) EXPECT_EQ(table->GetSelected(), 0);
    EXPECT_EQ(db->views[0]->GetSelected(), 1);  // views are not touched

    db->tables[1]->SetSelected(1);
    EXPECT_EQ(db->GetSelected(), 1);
    db->SetSelected(1);  // unchanged: nothing below changes
    EXPECT_EQ(db->tables[0]->GetSelected(), 0);

    CZVGenericDatabaseInfo viewsOnly;
    viewsOnly.AddQuery(new CZVQueryInfo());
    viewsOnly.UpdateSelection();
    EXPECT_EQ(viewsOnly.GetSelected(), 0);
}

TEST(DatabaseInfo, OverwriteSwitchesTablesOnlyWhenTurnedOn) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    db->tables[2]->SetCopyStructure(0);  // refuses overwrite
    db->tables[2]->SetOverwriteTable(0);
    db->SetOverwriteDatabase(1);
    EXPECT_EQ(db->tables[0]->GetOverwriteTable(), 1);
    EXPECT_EQ(db->tables[1]->GetOverwriteTable(), 1);
    EXPECT_EQ(db->tables[2]->GetOverwriteTable(), 0);

    db->SetOverwriteDatabase(0);
    EXPECT_EQ(db->GetOverwriteDatabase(), 0);
    EXPECT_EQ(db->tables[0]->GetOverwriteTable(), 1);  // clearing touches no table
    db->tables[0]->SetOverwriteTable(0);
    db->SetOverwriteDatabase(0);
    EXPECT_EQ(db->tables[0]->GetOverwriteTable(), 0);
}

TEST(DatabaseInfo, LookupsAndEquality) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    EXPECT_EQ(db->GetTableByName(u"ORDERS"), db->tables[1]);
    EXPECT_EQ(db->GetTableBySrcName(u"orderlines"), db->tables[2]);
    EXPECT_EQ(db->GetTableByID(zv::ToLower(db->tables[0]->GetID())), db->tables[0]);
    EXPECT_EQ(db->GetQueryBySrcName(u"ORDERSUMMARY"), db->views[0]);
    EXPECT_EQ(db->GetQueryByID(db->views[1]->GetID()), db->views[1]);
    EXPECT_EQ(db->GetTableByName(u"Nope"), nullptr);
    CZVGenericDatabaseInfo other;
    EXPECT_TRUE(*db == other);
    EXPECT_FALSE(*db != other);
}

TEST(DatabaseInfo, CopyIsDeepAndCanLeaveOutUnselectedObjects) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    db->tables[0]->SetSelected(0);

    std::unique_ptr<CZVDatabaseInfo> all(dynamic_cast<CZVDatabaseInfo*>(db->Clone(0)));
    ExpectSameDatabase(*db, *all, true);
    EXPECT_U16EQ(all->GetSchemaName(), u"");
    for (CZVTableInfo* table : all->tables) EXPECT_EQ(table->GetDatabase(), all.get());
    for (CZVQueryInfo* view : all->views) EXPECT_EQ(view->GetDatabase(), all.get());

    std::unique_ptr<CZVDatabaseInfo> selected(dynamic_cast<CZVDatabaseInfo*>(db->Clone(1)));
    ASSERT_EQ(selected->tables.size(), 2u);
    EXPECT_U16EQ(selected->tables[0]->GetName(), u"Orders");
    ASSERT_EQ(selected->views.size(), 1u);                     // AllCustomers is not selected
    EXPECT_U16EQ(selected->views[0]->GetSrcName(), u"OrderSummary");

    // The copy keeps working after its source is gone.
    db.reset();
    all->BindMembers();
    CZVTableInfo* orders = all->GetTableBySrcName(u"Orders");
    EXPECT_U16EQ(orders->foreignKeys[0]->GetReferencedTableID(), all->GetTableBySrcName(u"Customers")->GetID());
    EXPECT_EQ(all->views[0]->GetCorrect(), teNotSelected);  // it reads the deselected Customers
}

TEST(DatabaseInfo, ConfigureTakesOverOptionsAndMatchesBySourceName) {
    std::unique_ptr<CZVGenericDatabaseInfo> source(MakeSampleDatabase());
    source->tables[1]->SetCopyData(0);
    source->SetProperty(u"k", u"v");

    CZVGenericDatabaseInfo dest;
    dest.SetSchemaName(u"keep");
    CZVGenericTableInfo* orders = MakeTable(u"Orders");
    orders->AddField(MakeField(u"Id", u"int"));
    dest.AddTable(orders);
    CZVGenericTableInfo* extra = MakeTable(u"Extra");
    extra->AddField(MakeField(u"X", u"int"));
    dest.AddTable(extra);
    auto* view = new CZVQueryInfo();
    view->SetName(u"OrderSummary");
    dest.AddQuery(view);
    auto* orphan = new CZVQueryInfo();
    orphan->SetName(u"Orphan");
    dest.AddQuery(orphan);

    dest.Configure(source.get(), dbNone);
    EXPECT_EQ(dest.GetMaxQuant(), 5000);
    EXPECT_U16EQ(dest.GetGarbageSymbols(), u"$#");
    EXPECT_U16EQ(dest.GetSchemaName(), u"keep");
    EXPECT_EQ(dest.GetProperties().at(u"k"), u"v");
    EXPECT_EQ(orders->GetCopyData(), 0);
    // No counterpart: selected by AutoStructureUpdate (1) and, with
    // OverwriteTables set, switched to overwrite.
    EXPECT_EQ(extra->GetSelected(), 1);
    EXPECT_EQ(extra->GetOverwriteTable(), 1);
    EXPECT_EQ(view->GetSelected(), 1);
    EXPECT_EQ(orphan->GetSelected(), 0);
}

TEST(DatabaseInfo, RemovingAndRestoringDeletesOldMembers) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    EXPECT_TRUE(db->RemoveTable(db->tables[0]));
    EXPECT_FALSE(db->RemoveTable(nullptr));
    EXPECT_EQ(db->tables.size(), 2u);
    CZVMemorySerializer store;
    db->Serialize(&store);
    CZVGenericClassFactory factory;
    db->UnSerialize(&store, &factory);  // the sanitizer build shows nothing leaks
    EXPECT_EQ(db->tables.size(), 2u);
    EXPECT_EQ(db->views.size(), 2u);
}

}  // namespace
