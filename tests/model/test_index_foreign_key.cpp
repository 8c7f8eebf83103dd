#include <gtest/gtest.h>

#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

// An index field entry with one attribute, to see that equality compares
// entries through the entry class.
class DescIndexField : public CZVGenericIndexFieldInfo {
public:
    explicit DescIndexField(bool desc) : descending(desc) {}
    CZVIndexFieldInfo* Clone() const override { return new DescIndexField(*this); }
    bool operator==(CZVIndexFieldInfo& other) override {
        auto* o = dynamic_cast<DescIndexField*>(&other);
        return o && o->descending == descending;
    }
    bool descending;
};

CZVGenericTableInfo* TableWith(std::initializer_list<std::u16string> columns) {
    auto* table = MakeTable(u"T");
    for (const auto& c : columns) table->AddField(MakeField(c, u"int"));
    return table;
}

TEST(IndexInfo, ColumnLookupsByPositionAndId) {
    CZVGenericIndexInfo index;
    EXPECT_EQ(index.GetColumnByPosition(0), nullptr);
    index.fields.push_back(new CZVGenericIndexFieldInfo());  // empty FieldID
    EXPECT_NE(index.GetColumnByPosition(0), nullptr);
    EXPECT_EQ(index.GetColumnByPosition(1), nullptr);
    EXPECT_EQ(index.GetColumnByPosition(-1), nullptr);
    EXPECT_EQ(index.GetColumnByID(u""), nullptr);
    index.fields.push_back(new CZVGenericIndexFieldInfo(u"{ID}"));
    EXPECT_EQ(index.GetColumnByID(u"{ID}"), index.fields[1]);
    EXPECT_EQ(index.GetColumnByID(u"{id}"), nullptr);  // case sensitive
    EXPECT_EQ(index.GetColumnByName(u"A"), nullptr);   // no table
}

TEST(IndexInfo, BindColumnsStopsAtTheFirstUnknownColumn) {
    std::unique_ptr<CZVGenericTableInfo> table(TableWith({u"A", u"B"}));
    auto* index = MakeIndex(u"IX", {u"a", u"Missing", u"B"});
    table->AddIndex(index);
    index->BindColumns();
    EXPECT_U16EQ(index->fields[0]->GetFieldID(), table->fields[0]->GetID());
    EXPECT_U16EQ(index->fields[1]->GetFieldID(), u"");
    EXPECT_U16EQ(index->fields[2]->GetFieldID(), u"");
    EXPECT_EQ(index->GetColumnByName(u"A"), index->fields[0]);
    EXPECT_EQ(index->GetColumnByName(u"B"), nullptr);
}

TEST(IndexInfo, CopyOwnsItsEntriesAndHasNoTable) {
    std::unique_ptr<CZVGenericTableInfo> table(TableWith({u"A"}));
    auto* index = MakeIndex(u"IX", {u"A"});
    table->AddIndex(index);
    index->BindColumns();
    std::unique_ptr<CZVIndexInfo> copy(dynamic_cast<CZVIndexInfo*>(index->Clone(0)));
    EXPECT_EQ(copy->GetTable(), nullptr);
    ASSERT_EQ(copy->fields.size(), 1u);
    EXPECT_NE(copy->fields[0], index->fields[0]);
    table.reset();  // deletes the index the copy came from
    EXPECT_U16EQ(copy->fields[0]->FieldName, u"A");
}

TEST(IndexInfo, EqualityComparesColumnsByNameAcrossTables) {
    std::unique_ptr<CZVGenericTableInfo> t1(TableWith({u"A", u"B"}));
    std::unique_ptr<CZVGenericTableInfo> t2(TableWith({u"b", u"a"}));
    std::unique_ptr<CZVGenericTableInfo> t3(TableWith({u"A"}));
    auto make = [](CZVTableInfo* t, std::initializer_list<std::pair<std::u16string, bool>> cols) {
        auto* index = new CZVGenericIndexInfo();
        for (const auto& [name, desc] : cols) {
            auto* entry = new DescIndexField(desc);
            entry->FieldName = name;
            index->fields.push_back(entry);
        }
        t->AddIndex(index);
        index->BindColumns();
        return index;
    };
    CZVIndexInfo* i1 = make(t1.get(), {{u"A", false}, {u"B", true}});
    CZVIndexInfo* i2 = make(t2.get(), {{u"B", true}, {u"A", false}});
    CZVIndexInfo* i2b = make(t2.get(), {{u"B", false}, {u"A", false}});
    CZVIndexInfo* i3 = make(t3.get(), {{u"A", false}});
    EXPECT_TRUE(*i1 == *i2);
    EXPECT_FALSE(*i1 != *i2);
    EXPECT_FALSE(*i1 == *i2b);  // an entry's attribute differs
    EXPECT_FALSE(*i1 == *i3);   // column B is missing in the other table
    // Columns of the other index that this index's table lacks are skipped.
    EXPECT_TRUE(*i3 == *i1);

    CZVGenericIndexInfo loose;  // without a table it equals anything
    EXPECT_TRUE(loose == *i1);
}

TEST(ForeignKeyInfo, BindColumnsFillsTheReferencedTableAndPairs) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    CZVTableInfo* customers = db->GetTableByName(u"Customers");
    CZVTableInfo* orders = db->GetTableByName(u"Orders");
    CZVForeignKeyInfo* key = orders->foreignKeys[0];
    EXPECT_U16EQ(key->GetReferencedTableID(), customers->GetID());
    EXPECT_U16EQ(key->fields[0]->GetFieldID(), orders->GetFieldByName(u"CustomerId")->GetID());
    EXPECT_U16EQ(key->fields[0]->GetReferencedFieldID(), customers->GetFieldByName(u"Id")->GetID());
    EXPECT_EQ(key->GetColumnByName(u"customerid"), key->fields[0]);
    EXPECT_EQ(key->GetColumnByPosition(0), key->fields[0]);
    EXPECT_EQ(key->GetColumnByPosition(1), nullptr);
    EXPECT_EQ(key->GetColumnByID(u""), nullptr);
}

TEST(ForeignKeyInfo, BindColumnsWithoutDatabaseOrReferencedTableChangesNothing) {
    CZVGenericTableInfo table;
    table.AddField(MakeField(u"X", u"int"));
    auto* key = MakeForeignKey(u"FK", u"Other", u"X", u"Y");
    table.AddForeignKey(key);
    key->BindColumns();
    EXPECT_U16EQ(key->fields[0]->GetFieldID(), u"");

    std::unique_ptr<CZVGenericDatabaseInfo> db(new CZVGenericDatabaseInfo());
    CZVGenericTableInfo* t = MakeTable(u"T");
    t->AddField(MakeField(u"X", u"int"));
    auto* k = MakeForeignKey(u"FK", u"Nowhere", u"X", u"Y");
    t->AddForeignKey(k);
    db->AddTable(t);
    k->BindColumns();
    EXPECT_U16EQ(k->GetReferencedTableID(), u"");
}

TEST(ForeignKeyInfo, CopiesAreDeepAndGenericKeysNeverCompareEqual) {
    CZVGenericForeignKeyInfo key;
    key.SetReferencedTable(u"Customers");
    key.SetReferencedTableID(u"{R}");
    key.AddColumns(u"A", u"B");
    key.fields[0]->SetFieldID(u"{A}");
    key.SetActionDelete(faCascade);
    std::unique_ptr<CZVForeignKeyInfo> copy(dynamic_cast<CZVForeignKeyInfo*>(key.Clone(0)));
    EXPECT_U16EQ(copy->GetReferencedTable(), u"Customers");
    EXPECT_U16EQ(copy->GetReferencedTableID(), u"{R}");
    EXPECT_EQ(copy->GetActionDelete(), faCascade);
    EXPECT_EQ(copy->GetActionUpdate(), faNoAction);
    ASSERT_EQ(copy->fields.size(), 1u);
    EXPECT_NE(copy->fields[0], key.fields[0]);
    EXPECT_TRUE(*copy->fields[0] == *key.fields[0]);
    copy->fields[0]->SetReferencedFieldID(u"{X}");
    EXPECT_TRUE(*copy->fields[0] != *key.fields[0]);
    EXPECT_FALSE(key == *copy);
    EXPECT_FALSE(key == key);
    EXPECT_TRUE(key != *copy);
}

}  // namespace
