#pragma once

// A small SQL Server description built in code, shared by the dialect tests:
// dbo.Customers (id identity primary key, name, city) and dbo.Orders (id
// identity primary key, customer_id, total, created) with a foreign key from
// Orders to Customers and an index over created DESC, customer_id.

#include <memory>
#include <string>

#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVString.h"

namespace dialect_test {

inline std::string U8(const std::u16string& s) { return zv::ToUtf8(s); }

inline CZVMSSQLAzureFieldInfo* AddColumn(CZVMSSQLAzureTableInfo* table, const char16_t* name, const char16_t* type,
                                         long length, int nullable, int identity = 0,
                                         const char16_t* defaultText = nullptr) {
    auto* f = new CZVMSSQLAzureFieldInfo();
    f->SetName(name);
    f->SetSrcName(name);
    f->SetSQLType(type);
    f->SetSQLLength(length);
    f->SetNULLable(nullable);
    f->SetAutoIncrement(identity);
    if (defaultText) f->SetDefault(std::u16string(defaultText), u"");
    table->AddField(f);
    return f;
}

// An index over the named columns; a leading "-" makes a column descending.
inline CZVMSSQLAzureIndexInfo* AddIndex(CZVMSSQLAzureTableInfo* table, const char16_t* name,
                                        std::initializer_list<const char16_t*> columns, int primaryKey, int unique,
                                        int clustered = 0) {
    auto* index = new CZVMSSQLAzureIndexInfo();
    index->SetName(name);
    index->SetSrcName(name);
    index->SetPrimaryKey(primaryKey);
    index->SetUnique(unique);
    index->SetClustered(clustered);
    for (const char16_t* c : columns) {
        std::u16string column = c;
        int order = 1;
        if (!column.empty() && column[0] == u'-') {
            order = 0;
            column.erase(0, 1);
        }
        CZVFieldInfo* field = table->GetFieldByName(column);
        auto* entry = new CZVMSSQLAzureIndexFieldInfo(field ? field->GetID() : std::u16string(u"{missing}"), order,
                                                      0, 0);
        entry->FieldName = column;
        index->fields.push_back(entry);
    }
    table->AddIndex(index);
    return index;
}

// A foreign key over pairs of (own column, referenced column); the IDs are
// bound by name through the database.
inline CZVMSSQLAzureForeignKeyInfo* AddForeignKey(CZVMSSQLAzureTableInfo* table, const char16_t* name,
                                                  const char16_t* referencedTable,
                                                  std::initializer_list<std::pair<const char16_t*, const char16_t*>>
                                                      pairs) {
    auto* key = new CZVMSSQLAzureForeignKeyInfo();
    key->SetName(name);
    key->SetSrcName(name);
    key->SetReferencedTable(referencedTable);
    for (const auto& p : pairs) {
        auto* pair = new CZVMSSQLAzureForeignKeyFieldInfo();
        pair->FieldName = p.first;
        pair->ReferencedFieldName = p.second;
        key->fields.push_back(pair);
    }
    table->AddForeignKey(key);
    return key;
}

struct Example {
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> db = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    CZVMSSQLAzureTableInfo* customers = nullptr;
    CZVMSSQLAzureTableInfo* orders = nullptr;
    CZVMSSQLAzureIndexInfo* customersPk = nullptr;
    CZVMSSQLAzureIndexInfo* ordersPk = nullptr;
    CZVMSSQLAzureIndexInfo* ordersByDate = nullptr;
    CZVMSSQLAzureForeignKeyInfo* ordersCustomer = nullptr;

    explicit Example(const char16_t* version = u"Microsoft SQL Server 2019 ") {
        db->SetVersion(version);
        customers = new CZVMSSQLAzureTableInfo();
        customers->SetName(u"Customers");
        customers->SetSrcName(u"Customers");
        customers->SetTableSchema(u"dbo");
        db->AddTable(customers);
        AddColumn(customers, u"id", u"INT", 0, 0, 1);
        AddColumn(customers, u"name", u"NVARCHAR", 50, 0);
        AddColumn(customers, u"city", u"VARCHAR", 30, 1, 0, u"('Paris')");
        customersPk = AddIndex(customers, u"PK", {u"id"}, 1, 1);

        orders = new CZVMSSQLAzureTableInfo();
        orders->SetName(u"Orders");
        orders->SetSrcName(u"Orders");
        orders->SetTableSchema(u"dbo");
        db->AddTable(orders);
        AddColumn(orders, u"id", u"INT", 0, 0, 1);
        AddColumn(orders, u"customer_id", u"INT", 0, 0);
        auto* total = AddColumn(orders, u"total", u"DECIMAL", 0, 1, 0, u"((0))");
        total->SetSQlPrec(10);
        total->SetSQLScale(2);
        AddColumn(orders, u"created", u"DATETIME", 0, 0, 0, u"(getdate())");
        ordersPk = AddIndex(orders, u"PK", {u"id"}, 1, 1);
        ordersByDate = AddIndex(orders, u"IX_Created", {u"-created", u"customer_id"}, 0, 0);
        ordersCustomer = AddForeignKey(orders, u"FK_Orders_Customers", u"Customers", {{u"customer_id", u"id"}});
        ordersCustomer->SetActionDelete(faCascade);
        db->BindMembers();
        db->CollectObjects();
    }
};

}  // namespace dialect_test
