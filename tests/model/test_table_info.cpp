#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

// The eleven options and the selection, as one comparable value.
struct Flags {
    int selected, copyStructure, copyIndexes, copyForeignKeys, copyData, overwrite, modifyFields, modifyIndexes,
        modifyForeignKeys, syncInsert, syncUpdate, syncDrop;
    bool operator==(const Flags&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Flags& f) {
    return os << "sel=" << f.selected << " cs=" << f.copyStructure << " ci=" << f.copyIndexes
              << " cf=" << f.copyForeignKeys << " cd=" << f.copyData << " ow=" << f.overwrite
              << " mf=" << f.modifyFields << " mi=" << f.modifyIndexes << " mk=" << f.modifyForeignKeys
              << " si=" << f.syncInsert << " su=" << f.syncUpdate << " sd=" << f.syncDrop;
}

Flags FlagsOf(CZVTableInfo& t) {
    return {t.GetSelected(),       t.GetCopyStructure(), t.GetCopyIndexes(),      t.GetCopyForeignKeys(),
            t.GetCopyData(),       t.GetOverwriteTable(), t.GetModifyFields(),    t.GetModifyIndexes(),
            t.GetModifyForeignKeys(), t.GetSyncInsert(),  t.GetSyncUpdate(),      t.GetSyncDrop()};
}

// A table with two columns, one index and one foreign key, listed in a
// database description.
struct TableFixture {
    TableFixture() {
        db = std::make_unique<CZVGenericDatabaseInfo>();
        table = MakeTable(u"T");
        table->AddField(MakeField(u"A", u"int"));
        table->AddField(MakeField(u"B", u"int"));
        table->AddIndex(MakeIndex(u"IX", {u"A"}));
        table->AddForeignKey(MakeForeignKey(u"FK", u"T", u"B", u"A"));
        db->AddTable(table);
    }
    std::unique_ptr<CZVGenericDatabaseInfo> db;
    CZVGenericTableInfo* table;
};

struct CascadeCase {
    const char* name;
    std::function<void(TableFixture&)> act;
    Flags expected;
    int columnsSelected;  // -1: not checked
};

class TableCascade : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(TableCascade, OptionSettersKeepOptionsConsistent) {
    TableFixture f;
    GetParam().act(f);
    EXPECT_EQ(FlagsOf(*f.table), GetParam().expected) << GetParam().name;
    if (GetParam().columnsSelected >= 0) {
        for (CZVFieldInfo* field : f.table->fields) {
            EXPECT_EQ(field->GetSelected(), GetParam().columnsSelected);
        }
    }
    // The database's selection follows its only table.
    EXPECT_EQ(f.db->GetSelected(), f.table->GetSelected()) << GetParam().name;
}

const CascadeCase kCascadeCases[] = {
    {"new table", [](TableFixture&) {}, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1}, 1},
    {"copy indexes refused without structure",
     [](TableFixture& f) {
         f.table->SetCopyStructure(0);
         f.table->SetCopyIndexes(1);
         f.table->SetCopyForeignKeys(1);
     },
     {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1}, 1},
    {"overwrite clears modify and sync",
     [](TableFixture& f) {
         f.table->SetModifyFields(1);
         f.table->SetModifyIndexes(1);
         f.table->SetModifyForeignKeys(1);
         f.table->SetOverwriteTable(1);
         f.table->SetModifyFields(1);  // refused now
         f.table->SetModifyIndexes(1);
     },
     {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, 1},
    {"overwrite refused without structure",
     [](TableFixture& f) {
         f.table->SetCopyStructure(0);
         f.table->SetOverwriteTable(1);
     },
     {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1}, 1},
    {"no data clears sync",
     [](TableFixture& f) { f.table->SetCopyData(0); }, {1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
    {"no data without structure deselects columns",
     [](TableFixture& f) {
         f.table->SetCopyStructure(0);
         f.table->SetCopyData(0);
     },
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"no structure with data keeps columns",
     [](TableFixture& f) {
         f.table->SetModifyFields(1);
         f.table->SetCopyStructure(0);
     },
     {1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1}, 1},
    {"deselecting the table",
     [](TableFixture& f) { f.table->SetSelected(0); }, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"deselect then select again",
     [](TableFixture& f) {
         f.table->SetSelected(0);
         f.table->SetSelected(1);
     },
     {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 1},
    {"deselecting members one by one",
     [](TableFixture& f) {
         for (CZVFieldInfo* field : f.table->fields) field->SetSelected(0);
         f.table->indexes[0]->SetSelected(0);
         f.table->foreignKeys[0]->SetSelected(0);
     },
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
    {"selecting one column again",
     [](TableFixture& f) {
         for (CZVFieldInfo* field : f.table->fields) field->SetSelected(0);
         f.table->indexes[0]->SetSelected(0);
         f.table->foreignKeys[0]->SetSelected(0);
         f.table->fields[0]->SetSelected(1);
     },
     {1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1}, -1},
    {"columns off keeps structure for the index",
     [](TableFixture& f) {
         f.table->SetModifyFields(1);
         for (CZVFieldInfo* field : f.table->fields) field->SetSelected(0);
     },
     {1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1}, 0},
    {"database overwrite: structure off also drops data",
     [](TableFixture& f) {
         f.db->SetOverwriteDatabase(1);
         f.table->SetCopyStructure(0);
     },
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
    {"database overwrite: data on brings structure and overwrite",
     [](TableFixture& f) {
         f.db->SetOverwriteDatabase(1);
         f.table->SetCopyStructure(0);
         f.table->SetCopyData(1);
     },
     {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, 1},
    {"database overwrite: table overwrite cannot be cleared",
     [](TableFixture& f) {
         f.db->SetOverwriteDatabase(1);
         f.table->SetOverwriteTable(0);
     },
     {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, TableCascade, ::testing::ValuesIn(kCascadeCases),
                         [](const ::testing::TestParamInfo<CascadeCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(TableInfo, CopyIndexesReadsZeroWithoutIndexes) {
    CZVGenericTableInfo table;
    EXPECT_EQ(table.GetCopyIndexes(), 0);
    EXPECT_EQ(table.GetCopyForeignKeys(), 0);
    table.AddIndex(MakeIndex(u"IX", {}));
    EXPECT_EQ(table.GetCopyIndexes(), 1);
}

TEST(TableInfo, LookupsIgnoreCaseExceptForeignKeyById) {
    TableFixture f;
    CZVTableInfo& t = *f.table;
    EXPECT_EQ(t.GetFieldByName(u"a"), t.fields[0]);
    EXPECT_EQ(t.GetFieldBySrcName(u"B"), t.fields[1]);
    EXPECT_EQ(t.GetFieldByID(zv::ToLower(t.fields[1]->GetID())), t.fields[1]);
    EXPECT_EQ(t.GetIndexByName(u"ix"), t.indexes[0]);
    EXPECT_EQ(t.GetIndexByID(zv::ToLower(t.indexes[0]->GetID())), t.indexes[0]);
    EXPECT_EQ(t.GetForeignKeyBySrcName(u"fk"), t.foreignKeys[0]);
    EXPECT_EQ(t.GetForeignKeyByID(t.foreignKeys[0]->GetID()), t.foreignKeys[0]);
    EXPECT_EQ(t.GetForeignKeyByID(zv::ToLower(t.foreignKeys[0]->GetID())), nullptr);
    EXPECT_EQ(t.GetFieldByName(u"none"), nullptr);
    EXPECT_EQ(t.GetPrimaryKeyIndex(), nullptr);
}

TEST(TableInfo, GetCorrectAllAsksForSelectedColumnsOnlyWhenTold) {
    TableFixture f;
    f.table->fields[1]->SetSelected(0);
    EXPECT_EQ(f.table->GetCorrectAll(1), teNotSelected);
    EXPECT_EQ(f.table->GetCorrectAll(0), teNone);
    f.table->indexes[0]->SetCorrect(teIndexColumns);
    EXPECT_EQ(f.table->GetCorrectAll(0), teIndexColumns);
    f.table->fields[0]->SetCorrect(teBadName);
    EXPECT_EQ(f.table->GetCorrectAll(0), teBadName);  // columns come before indexes
    f.table->SetCorrect(teNoClusteredIndex);
    EXPECT_EQ(f.table->GetCorrectAll(1), teNoClusteredIndex);
}

TEST(TableInfo, UniqueIndexIsCachedUntilTheIndexListChanges) {
    CZVGenericTableInfo table;
    table.AddField(MakeField(u"A", u"int"));
    EXPECT_EQ(table.GetUniqueIndex(), nullptr);
    auto* first = MakeIndex(u"U1", {u"A"}, 0, 1);
    table.AddIndex(first);
    EXPECT_EQ(table.GetUniqueIndex(), nullptr);  // cached before the index came
    table.ResetUniqueIndex();
    EXPECT_EQ(table.GetUniqueIndex(), first);
    auto* second = MakeIndex(u"U2", {u"A"}, 0, 1);
    table.AddIndex(second);
    EXPECT_EQ(table.GetUniqueIndex(), first);

    // Removing the cached index must not leave a pointer to freed memory.
    EXPECT_TRUE(table.RemoveIndex(first));
    EXPECT_EQ(table.GetUniqueIndex(), second);
    // Nor must removing it behind the table's back.
    table.indexes.Remove(static_cast<std::size_t>(0));
    EXPECT_EQ(table.GetUniqueIndex(), nullptr);

    table.AddIndex(MakeIndex(u"U3", {u"A"}, 0, 1));
    table.ResetUniqueIndex();
    ASSERT_NE(table.GetUniqueIndex(), nullptr);
    table.Clear();
    EXPECT_EQ(table.GetUniqueIndex(), nullptr);
}

TEST(TableInfo, UniqueIndexIsResetWhenRestored) {
    CZVGenericTableInfo source;
    source.AddField(MakeField(u"A", u"int"));
    source.AddIndex(MakeIndex(u"U1", {u"A"}, 0, 1));
    CZVMemorySerializer store;
    source.Serialize(&store);

    CZVGenericTableInfo table;
    EXPECT_EQ(table.GetUniqueIndex(), nullptr);
    CZVGenericClassFactory factory;
    table.UnSerialize(&store, &factory);
    ASSERT_EQ(table.indexes.size(), 1u);
    // Generic restored indexes carry no unique flag (it is dialect data),
    // but the cache must be searched again rather than keep its old answer.
    dynamic_cast<CZVGenericIndexInfo*>(table.indexes[0])->SetUnique(1);
    EXPECT_EQ(table.GetUniqueIndex(), table.indexes[0]);
}

TEST(TableInfo, SetFilterKeepsOnlyConditionsOnKnownColumns) {
    TableFixture f;
    CZVGenericFilterInfo filter;
    filter.AddItem(new CZVGenericFilterItemInfo(u"Missing", 1, CZVVariant(u"1", dtNumber), 0));
    f.table->SetFilter(&filter);
    EXPECT_EQ(f.table->GetFilter(), nullptr);

    filter.AddItem(new CZVGenericFilterItemInfo(u"a", 2, CZVVariant(u"x", dtString), 0));
    f.table->SetFilter(&filter);
    ASSERT_NE(f.table->GetFilter(), nullptr);
    EXPECT_NE(f.table->GetFilter(), &filter);
    ASSERT_EQ(f.table->GetFilter()->GetItemCount(), 1);
    EXPECT_U16EQ(f.table->GetFilter()->GetItem(0)->GetFieldID(), u"a");
    EXPECT_EQ(filter.GetItemCount(), 2);  // the argument is left alone
    EXPECT_EQ(f.table->GetFilter()->GetItem(0)->GetField(), f.table->fields[0]);

    // A copied table's conditions test the copy's columns.
    std::unique_ptr<CZVTableInfo> copy(dynamic_cast<CZVTableInfo*>(f.table->Clone(0)));
    ASSERT_NE(copy->GetFilter(), nullptr);
    EXPECT_EQ(copy->GetFilter()->GetItem(0)->GetField(), copy->fields[0]);

    CZVGenericFilterInfo sqlOnly;
    sqlOnly.SetSQLQuery(u"A > 1");
    f.table->SetFilter(&sqlOnly);
    ASSERT_NE(f.table->GetFilter(), nullptr);
    EXPECT_U16EQ(f.table->GetFilter()->GetSQLQuery(), u"A > 1");

    f.table->SetFilter(f.table->GetFilter());  // its own filter again
    ASSERT_NE(f.table->GetFilter(), nullptr);
    EXPECT_U16EQ(f.table->GetFilter()->GetSQLQuery(), u"A > 1");
    f.table->SetFilter(nullptr);
    EXPECT_EQ(f.table->GetFilter(), nullptr);
}

TEST(TableInfo, WritingWithoutFilterRemovesAStaleFilterSection) {
    TableFixture f;
    CZVMemorySerializer store;
    store.OpenSection(u"Filter", 1);
    store.WriteString(u"SQLQuery", u"old", 0);
    store.CloseSection();
    f.table->Serialize(&store);
    EXPECT_EQ(store.ExistSection(u"Filter"), 0);
    EXPECT_EQ(store.GetSectionNames(),
              (std::vector<std::u16string>{u"Options", u"Common", u"Fields", u"Indexes", u"ForeignKeys"}));
}

TEST(TableInfo, CopyIsDeepKeepsIdsAndCanLeaveOutUnselectedMembers) {
    TableFixture f;
    f.table->fields[1]->SetSelected(0);
    CZVGenericFilterInfo filter;
    filter.AddItem(new CZVGenericFilterItemInfo(u"A", 1, CZVVariant(u"1", dtNumber), 0));
    f.table->SetFilter(&filter);
    f.table->SetProcessed(1);

    std::unique_ptr<CZVTableInfo> all(dynamic_cast<CZVTableInfo*>(f.table->Clone(0)));
    ExpectSameTable(*f.table, *all, true);
    EXPECT_EQ(all->GetDatabase(), nullptr);
    EXPECT_EQ(all->GetProcessed(), 0);
    for (CZVFieldInfo* field : all->fields) EXPECT_EQ(field->GetTable(), all.get());
    EXPECT_EQ(all->indexes[0]->GetTable(), all.get());
    EXPECT_NE(all->GetFilter(), f.table->GetFilter());

    std::unique_ptr<CZVTableInfo> selected(dynamic_cast<CZVTableInfo*>(f.table->Clone(1)));
    ASSERT_EQ(selected->fields.size(), 1u);
    EXPECT_U16EQ(selected->fields[0]->GetName(), u"A");

    // Independence: changing or deleting the source leaves the copy alone.
    f.table->fields[0]->SetName(u"Changed");
    f.db.reset();
    EXPECT_U16EQ(all->fields[0]->GetName(), u"A");
    EXPECT_EQ(all->GetFilter()->GetItemCount(), 1);

    // Assignment replaces the members by copies.
    CZVGenericTableInfo assigned;
    assigned.AddField(MakeField(u"Old", u"int"));
    assigned = *dynamic_cast<CZVGenericTableInfo*>(all.get());
    ExpectSameTable(*all, assigned, true);
    EXPECT_EQ(assigned.fields[0]->GetTable(), &assigned);
}

TEST(TableInfo, ProcessedFlagIsSafeAcrossThreads) {
    TableFixture f;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&f, i] {
            for (int n = 0; n < 2000; ++n) {
                f.table->SetProcessed((n + i) % 2);
                (void)f.table->GetProcessed();
                (void)f.table->AreReferencedTablesProcessed();
            }
        });
    for (auto& t : threads) t.join();
    f.table->SetProcessed(1);
    EXPECT_EQ(f.table->GetProcessed(), 1);
}

TEST(TableInfo, DependencyTestsFollowForeignKeys) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    CZVTableInfo* customers = db->GetTableByName(u"Customers");
    CZVTableInfo* orders = db->GetTableByName(u"Orders");
    CZVTableInfo* lines = db->GetTableByName(u"OrderLines");
    EXPECT_EQ(customers->AreReferencedTablesProcessed(), 1);
    EXPECT_EQ(orders->AreReferencedTablesProcessed(), 0);
    EXPECT_EQ(customers->AreReferencingTablesProcessed(), 0);
    customers->SetProcessed(1);
    EXPECT_EQ(orders->AreReferencedTablesProcessed(), 1);
    EXPECT_EQ(lines->AreReferencedTablesProcessed(), 0);
    db->SetTablesProcessed(1);
    EXPECT_EQ(lines->AreReferencedTablesProcessed(), 1);
    EXPECT_EQ(customers->AreReferencingTablesProcessed(), 1);
    orders->SetProcessed(0);
    EXPECT_EQ(customers->AreReferencingTablesProcessed(), 0);
    EXPECT_EQ(lines->AreReferencingTablesProcessed(), 1);

    // A table whose key references the table itself does not wait for itself.
    auto* staff = MakeTable(u"Staff");
    staff->AddField(MakeField(u"Id", u"int", -1, 0));
    staff->AddField(MakeField(u"ManagerId", u"int"));
    staff->AddForeignKey(MakeForeignKey(u"FK_Staff_Manager", u"Staff", u"ManagerId", u"Id"));
    db->AddTable(staff);
    db->BindMembers();
    ASSERT_EQ(staff->foreignKeys[0]->GetReferencedTableID(), staff->GetID());
    staff->SetProcessed(0);
    EXPECT_EQ(staff->AreReferencedTablesProcessed(), 1);
    EXPECT_EQ(staff->AreReferencingTablesProcessed(), 1);

    CZVGenericTableInfo loose;
    EXPECT_EQ(loose.AreReferencedTablesProcessed(), 1);
    EXPECT_EQ(loose.AreReferencingTablesProcessed(), 1);
}

TEST(TableInfo, ConfigureTakesOverTheSourceChoices) {
    TableFixture src;
    src.table->SetName(u"Source");
    src.table->SetSyncUpdate(0);
    src.table->fields[1]->SetSelected(0);
    src.table->fields[0]->SetLength(77);
    CZVGenericFilterInfo filter;
    filter.SetSQLQuery(u"A = 1");
    src.table->SetFilter(&filter);

    TableFixture dst;
    dst.db->SetAutoStructureUpdate(0);
    dst.table->AddField(MakeField(u"Extra", u"int"));
    dst.table->Configure(src.table, dbNone);
    EXPECT_U16EQ(dst.table->GetName(), u"Source");
    EXPECT_EQ(dst.table->GetSyncUpdate(), 0);
    EXPECT_EQ(dst.table->fields[0]->GetLength(), 77);
    EXPECT_EQ(dst.table->fields[1]->GetSelected(), 0);
    EXPECT_EQ(dst.table->fields[2]->GetSelected(), 0);  // no counterpart, AutoStructureUpdate 0
    ASSERT_NE(dst.table->GetFilter(), nullptr);
    EXPECT_U16EQ(dst.table->GetFilter()->GetSQLQuery(), u"A = 1");

    // A filter of another database kind is not taken over.
    dst.table->Configure(src.table, dbMSSQLAzure);
    EXPECT_EQ(dst.table->GetFilter(), nullptr);
}

}  // namespace
