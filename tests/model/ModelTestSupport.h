#pragma once

// Builders and comparisons shared by the description model tests.

#include <gtest/gtest.h>

#include <string>

#include "frame/CZVMemorySerializer.h"
#include "frame/ZVString.h"
#include "model/ZVModel.h"

namespace modeltest {

inline std::string U8(const std::u16string& s) { return zv::ToUtf8(s); }

// gtest prints u16 strings poorly; compare through UTF-8.
#define EXPECT_U16EQ(a, b) EXPECT_EQ(modeltest::U8(a), modeltest::U8(b))

inline CZVGenericFieldInfo* MakeField(const std::u16string& name, const std::u16string& type, long length = -1,
                                      int nullable = 1) {
    auto* field = new CZVGenericFieldInfo();
    field->SetName(name);
    field->SetSrcName(name);
    field->SetType(type);
    field->SetSQLType(type);
    field->SetSQLLength(length);
    field->SetLength(length);
    field->SetNULLable(nullable);
    return field;
}

inline CZVGenericIndexInfo* MakeIndex(const std::u16string& name, std::initializer_list<std::u16string> columns,
                                      int primaryKey = 0, int unique = 0) {
    auto* index = new CZVGenericIndexInfo();
    index->SetName(name);
    index->SetSrcName(name);
    index->SetPrimaryKey(primaryKey);
    index->SetUnique(unique);
    for (const auto& column : columns) index->AddColumn(column);
    return index;
}

inline CZVGenericForeignKeyInfo* MakeForeignKey(const std::u16string& name, const std::u16string& referencedTable,
                                                const std::u16string& column,
                                                const std::u16string& referencedColumn) {
    auto* key = new CZVGenericForeignKeyInfo();
    key->SetName(name);
    key->SetSrcName(name);
    key->SetReferencedTable(referencedTable);
    key->AddColumns(column, referencedColumn);
    return key;
}

inline CZVGenericTableInfo* MakeTable(const std::u16string& name) {
    auto* table = new CZVGenericTableInfo();
    table->SetName(name);
    table->SetSrcName(name);
    return table;
}

inline SelectItemField* MakeFieldItem(const std::u16string& table, const std::u16string& column) {
    return new SelectItemField(table, column);
}

// A database of three tables (customers, orders, order lines) with columns,
// indexes, foreign keys and filters, two views with nested select items,
// and every option away from its default.
inline CZVGenericDatabaseInfo* MakeSampleDatabase() {
    auto* db = new CZVGenericDatabaseInfo();
    db->SetName(u"Shop");
    db->SetSrcName(u"ShopSource");
    db->SetType(u"mssql");
    db->SetLowerCase(1);
    db->SetState(7);
    db->SetDbTypeSrcLast(static_cast<DBTypes>(3));
    db->SetDbTypeSrcCur(static_cast<DBTypes>(4));
    db->SetOverwriteTables(1);
    db->SetAutoStructureUpdate(1);
    db->SetHandleSelectedObjects(1);
    db->SetCreateLogsEnabled(1);
    db->SetCreateDiff(1);
    db->SetCreateUndiff(1);
    db->SetBulkInsert(0);
    db->SetQuant(250);
    db->SetCloseExistingConnections(1);
    db->SetCaseState(-2);
    db->SetGarbageSymbols(u"$#");
    db->SetGarbageReplace(u"_");
    db->SetVersion(u"Microsoft SQL Azure (RTM) - 12.0.2000.8");
    db->SetMaxThreads(8);
    db->SetMaxQuant(5000);
    db->SetWithTriggers(1);
    db->SetWithBidirectional(1);
    db->SetUseHistoryCopyData(0);
    db->SetBidirectionalSync(1);
    db->SetCleanHistoryAfterUse(0);
    db->SetSchemaName(u"dbo");

    CZVGenericTableInfo* customers = MakeTable(u"Customers");
    customers->AddField(MakeField(u"Id", u"int", -1, 0));
    customers->AddField(MakeField(u"Name", u"nvarchar", 100, 0));
    customers->AddField(MakeField(u"Email", u"nvarchar", 200));
    customers->AddIndex(MakeIndex(u"PK_Customers", {u"Id"}, 1, 1));
    customers->AddIndex(MakeIndex(u"IX_Customers_Email", {u"Email"}, 0, 1));
    db->AddTable(customers);

    CZVGenericTableInfo* orders = MakeTable(u"Orders");
    orders->AddField(MakeField(u"Id", u"int", -1, 0));
    orders->AddField(MakeField(u"CustomerId", u"int", -1, 0));
    orders->AddField(MakeField(u"Total", u"decimal", 18, 0));
    orders->fields.back()->SetScale(2);
    orders->AddIndex(MakeIndex(u"PK_Orders", {u"Id"}, 1, 1));
    orders->AddForeignKey(MakeForeignKey(u"FK_Orders_Customers", u"Customers", u"CustomerId", u"Id"));
    orders->SetSyncDrop(0);
    orders->SetModifyFields(1);
    {
        CZVGenericFilterInfo filter;
        filter.AddItem(new CZVGenericFilterItemInfo(u"Total", 3, CZVVariant(u"100.5", dtNumber), 0));
        filter.AddItem(new CZVGenericFilterItemInfo(u"CustomerId", 1, CZVVariant(u"42", dtNumber), 1));
        filter.SetSQLQuery(u"Total > 10");
        orders->SetFilter(&filter);
    }
    db->AddTable(orders);

    CZVGenericTableInfo* lines = MakeTable(u"OrderLines");
    lines->AddField(MakeField(u"OrderId", u"int", -1, 0));
    lines->AddField(MakeField(u"Line", u"int", -1, 0));
    lines->AddField(MakeField(u"Product", u"nvarchar", 50));
    lines->AddIndex(MakeIndex(u"PK_OrderLines", {u"OrderId", u"Line"}, 1, 1));
    lines->AddForeignKey(MakeForeignKey(u"FK_OrderLines_Orders", u"Orders", u"OrderId", u"Id"));
    lines->SetOverwriteTable(1);
    {
        CZVGenericFilterInfo filter;
        filter.SetSQLQuery(u"Product LIKE N'A%'");
        filter.SetUseSQLQuery(1);
        lines->SetFilter(&filter);
    }
    db->AddTable(lines);

    // A view over orders and customers with a nested function item and a
    // where clause.
    auto* view = new CZVQueryInfo();
    view->SetName(u"OrderSummary");
    view->SetSrcName(u"OrderSummary");
    view->SetSQL(u"SELECT c.Name, SUM(o.Total) FROM Orders o JOIN Customers c ON ...");
    view->sources[u"Orders"] = orders->GetID();
    view->sources[u"Customers"] = customers->GetID();
    view->outputColumns[u"Name"] = std::make_unique<CFieldObject>(u"Customers", u"Name");
    view->outputColumns[u"Total"] = std::make_unique<CFieldObject>(u"Orders", u"Total");
    view->selectList.push_back(MakeFieldItem(u"Customers", u"Name"));
    auto* sum = new SelectItem(siFunction);
    sum->name = u"SUM";
    sum->AddChild(MakeFieldItem(u"Orders", u"Total"));
    view->selectList.push_back(sum);
    view->fromList.push_back(MakeFieldItem(u"Orders", u""));
    view->fromList.push_back(MakeFieldItem(u"Customers", u""));
    auto* where = new SelectItem(siList);
    auto* equals = new SelectItem(siFunction);
    equals->name = u"=";
    equals->infix = 1;
    equals->AddChild(MakeFieldItem(u"Orders", u"CustomerId"));
    equals->AddChild(MakeFieldItem(u"Customers", u"Id"));
    where->AddChild(equals);
    view->SetWhereItem(where);
    view->groupByList.push_back(MakeFieldItem(u"Customers", u"Name"));
    view->SetTop(1, 10);
    view->SetDistinct(2);
    view->SetTopUnit(4);
    view->SetTopOption(3);
    db->AddQuery(view);

    auto* second = new CZVQueryInfo();
    second->SetName(u"AllCustomers");
    second->SetSrcName(u"AllCustomers");
    second->SetSelected(0);
    second->sources[u"Customers"] = customers->GetID();
    second->outputColumns[u"*"] = std::make_unique<CFieldObject>(u"", u"*");
    second->selectList.push_back(MakeFieldItem(u"Customers", u"*"));
    db->AddQuery(second);

    db->BindMembers();
    return db;
}

// The common state of two descriptions; IDs only when asked (stores do not
// keep them).
inline void ExpectSameObject(CZVObjectInfo& a, CZVObjectInfo& b, bool ids) {
    SCOPED_TRACE(U8(a.GetSrcName()));
    if (ids) {
        EXPECT_U16EQ(a.GetID(), b.GetID());
    }
    EXPECT_U16EQ(a.GetName(), b.GetName());
    EXPECT_U16EQ(a.GetSrcName(), b.GetSrcName());
    EXPECT_U16EQ(a.GetType(), b.GetType());
    EXPECT_U16EQ(a.GetTypeMapped(), b.GetTypeMapped());
    EXPECT_U16EQ(a.GetTypeMappedString(), b.GetTypeMappedString());
    EXPECT_EQ(a.GetLength(), b.GetLength());
    EXPECT_EQ(a.GetLengthMapped(), b.GetLengthMapped());
    EXPECT_EQ(a.GetScale(), b.GetScale());
    EXPECT_EQ(a.GetScaleMapped(), b.GetScaleMapped());
    EXPECT_EQ(a.GetStoredDataType(), b.GetStoredDataType());
    EXPECT_EQ(a.GetState(), b.GetState());
    EXPECT_EQ(a.CZVObjectInfo::GetCorrect(), b.CZVObjectInfo::GetCorrect());
    EXPECT_EQ(a.GetDbTypeSrcLast(), b.GetDbTypeSrcLast());
    EXPECT_EQ(a.GetDbTypeSrcCur(), b.GetDbTypeSrcCur());
    EXPECT_EQ(a.GetAutoIncrMapped(), b.GetAutoIncrMapped());
    EXPECT_EQ(a.GetUnsignedMapped(), b.GetUnsignedMapped());
    EXPECT_EQ(a.GetIndexOff(), b.GetIndexOff());
    EXPECT_EQ(a.GetSelected(), b.GetSelected());
    EXPECT_EQ(a.GetLowerCase(), b.GetLowerCase());
}

inline void ExpectSameFilter(CZVFilterInfo* a, CZVFilterInfo* b) {
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (!a) return;
    EXPECT_EQ(a->GetDBType(), b->GetDBType());
    EXPECT_U16EQ(a->GetSQLQuery(), b->GetSQLQuery());
    EXPECT_EQ(a->GetUseSQLQuery(), b->GetUseSQLQuery());
    ASSERT_EQ(a->GetItemCount(), b->GetItemCount());
    for (int i = 0; i < a->GetItemCount(); ++i) {
        CZVFilterItemInfo* x = a->GetItem(i);
        CZVFilterItemInfo* y = b->GetItem(i);
        EXPECT_U16EQ(x->GetFieldID(), y->GetFieldID());
        EXPECT_EQ(x->GetCondition(), y->GetCondition());
        EXPECT_EQ(x->GetConditionAdd(), y->GetConditionAdd());
        EXPECT_TRUE(x->GetValue() == y->GetValue());
        EXPECT_EQ(x->GetValue().GetType(), y->GetValue().GetType());
    }
}

inline void ExpectSameTable(CZVTableInfo& a, CZVTableInfo& b, bool ids) {
    ExpectSameObject(a, b, ids);
    EXPECT_EQ(a.GetCopyStructure(), b.GetCopyStructure());
    EXPECT_EQ(a.GetCopyIndexes(), b.GetCopyIndexes());
    EXPECT_EQ(a.GetCopyForeignKeys(), b.GetCopyForeignKeys());
    EXPECT_EQ(a.GetCopyData(), b.GetCopyData());
    EXPECT_EQ(a.GetOverwriteTable(), b.GetOverwriteTable());
    EXPECT_EQ(a.GetModifyFields(), b.GetModifyFields());
    EXPECT_EQ(a.GetModifyIndexes(), b.GetModifyIndexes());
    EXPECT_EQ(a.GetModifyForeignKeys(), b.GetModifyForeignKeys());
    EXPECT_EQ(a.GetSyncInsert(), b.GetSyncInsert());
    EXPECT_EQ(a.GetSyncUpdate(), b.GetSyncUpdate());
    EXPECT_EQ(a.GetSyncDrop(), b.GetSyncDrop());
    ASSERT_EQ(a.fields.size(), b.fields.size());
    for (std::size_t i = 0; i < a.fields.size(); ++i) ExpectSameObject(*a.fields[i], *b.fields[i], ids);
    ASSERT_EQ(a.indexes.size(), b.indexes.size());
    for (std::size_t i = 0; i < a.indexes.size(); ++i) ExpectSameObject(*a.indexes[i], *b.indexes[i], ids);
    ASSERT_EQ(a.foreignKeys.size(), b.foreignKeys.size());
    for (std::size_t i = 0; i < a.foreignKeys.size(); ++i)
        ExpectSameObject(*a.foreignKeys[i], *b.foreignKeys[i], ids);
    ExpectSameFilter(a.GetFilter(), b.GetFilter());
}

inline void ExpectSameDatabase(CZVDatabaseInfo& a, CZVDatabaseInfo& b, bool ids) {
    ExpectSameObject(a, b, ids);
    EXPECT_EQ(a.GetOverwriteDatabase(), b.GetOverwriteDatabase());
    EXPECT_EQ(a.GetOverwriteTables(), b.GetOverwriteTables());
    EXPECT_EQ(a.GetAutoStructureUpdate(), b.GetAutoStructureUpdate());
    EXPECT_EQ(a.GetHandleSelectedObjects(), b.GetHandleSelectedObjects());
    EXPECT_EQ(a.GetCreateLogsEnabled(), b.GetCreateLogsEnabled());
    EXPECT_EQ(a.GetCreateDiff(), b.GetCreateDiff());
    EXPECT_EQ(a.GetCreateUndiff(), b.GetCreateUndiff());
    EXPECT_EQ(a.GetBulkInsert(), b.GetBulkInsert());
    EXPECT_EQ(a.GetQuant(), b.GetQuant());
    EXPECT_EQ(a.GetCloseExistingConnections(), b.GetCloseExistingConnections());
    EXPECT_EQ(a.GetCaseState(), b.GetCaseState());
    EXPECT_U16EQ(a.GetGarbageSymbols(), b.GetGarbageSymbols());
    EXPECT_U16EQ(a.GetGarbageReplace(), b.GetGarbageReplace());
    EXPECT_U16EQ(a.GetVersion(), b.GetVersion());
    EXPECT_EQ(a.GetMaxThreads(), b.GetMaxThreads());
    EXPECT_EQ(a.GetMaxQuant(), b.GetMaxQuant());
    EXPECT_EQ(a.GetWithTriggers(), b.GetWithTriggers());
    EXPECT_EQ(a.GetWithBidirectional(), b.GetWithBidirectional());
    EXPECT_EQ(a.GetUseHistoryCopyData(), b.GetUseHistoryCopyData());
    EXPECT_EQ(a.GetBidirectionalSync(), b.GetBidirectionalSync());
    EXPECT_EQ(a.GetCleanHistoryAfterUse(), b.GetCleanHistoryAfterUse());
    ASSERT_EQ(a.tables.size(), b.tables.size());
    for (std::size_t i = 0; i < a.tables.size(); ++i) ExpectSameTable(*a.tables[i], *b.tables[i], ids);
    ASSERT_EQ(a.views.size(), b.views.size());
    for (std::size_t i = 0; i < a.views.size(); ++i) ExpectSameObject(*a.views[i], *b.views[i], ids);
}

// A text dump of a whole store (sections, keys and values, in order).
inline void DumpSection(CZVSerializer& store, const std::string& indent, std::string& out) {
    for (const auto& key : store.GetKeyNames())
        out += indent + U8(key) + "=" + U8(store.ReadString(key, u"<none>", 0)) + "\n";
    for (const auto& name : store.GetSectionNames()) {
        out += indent + "[" + U8(name) + "]\n";
        store.OpenSection(name, 0);
        DumpSection(store, indent + "  ", out);
        store.CloseSection();
    }
}

inline std::string Dump(CZVSerializer& store) {
    std::string out;
    DumpSection(store, "", out);
    return out;
}

}  // namespace modeltest
