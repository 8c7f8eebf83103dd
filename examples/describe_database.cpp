// Builds a small database description in code, saves it to a settings file,
// loads it back and prints it: the way a host keeps the choices of a
// conversion between runs.
//
//   example_describe_database [settings-file]

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "zvCoreMSSQLAzure.h"

namespace {


CZVGenericFieldInfo* Column(const char16_t* name, const char16_t* type, long length, int nullable) {
    auto* field = new CZVGenericFieldInfo();
    field->SetName(name);
    field->SetSrcName(name);
    field->SetType(type);
    field->SetLength(length);
    field->SetSQLType(type);
    field->SetSQLLength(length);
    field->SetNULLable(nullable);
    field->RefreshTypeMappedString();
    return field;
}

std::unique_ptr<CZVDatabaseInfo> BuildDescription() {
    auto db = std::make_unique<CZVGenericDatabaseInfo>();
    db->SetName(u"Shop");
    db->SetSrcName(u"Shop");
    db->SetSchemaName(u"dbo");
    db->SetVersion(u"Microsoft SQL Azure (RTM) - 12.0");
    db->SetGarbageSymbols(u"$#");
    db->SetMaxThreads(4);

    auto* customers = new CZVGenericTableInfo();
    customers->SetName(u"Customers");
    customers->SetSrcName(u"Customers");
    customers->AddField(Column(u"Id", u"int", -1, 0));
    customers->AddField(Column(u"Name", u"nvarchar", 100, 0));
    auto* pk = new CZVGenericIndexInfo();
    pk->SetName(u"PK_Customers");
    pk->SetPrimaryKey(1);
    pk->SetUnique(1);
    pk->AddColumn(u"Id");
    customers->AddIndex(pk);
    db->AddTable(customers);

    auto* orders = new CZVGenericTableInfo();
    orders->SetName(u"Orders");
    orders->SetSrcName(u"Orders");
    orders->AddField(Column(u"Id", u"int", -1, 0));
    orders->AddField(Column(u"CustomerId", u"int", -1, 0));
    orders->AddField(Column(u"Note", u"nvarchar", 400, 1));
    auto* fk = new CZVGenericForeignKeyInfo();
    fk->SetName(u"FK_Orders_Customers");
    fk->SetReferencedTable(u"Customers");
    fk->AddColumns(u"CustomerId", u"Id");
    orders->AddForeignKey(fk);
    orders->SetSyncDrop(0);
    CZVGenericFilterInfo filter;
    filter.AddItem(new CZVGenericFilterItemInfo(u"CustomerId", 1, CZVVariant(u"42", dtNumber), 0));
    orders->SetFilter(&filter);
    db->AddTable(orders);

    auto* view = new CZVQueryInfo();
    view->SetName(u"CustomerNames");
    view->SetSrcName(u"CustomerNames");
    view->SetSQL(u"SELECT Name\r\nFROM Customers");
    db->AddQuery(view);

    db->BindMembers();
    return db;
}

void Print(CZVDatabaseInfo& db) {
    std::cout << "Database " << zv::ToUtf8(db.GetName()) << " (schema '" << zv::ToUtf8(db.GetSchemaName()) << "', version '"
              << zv::ToUtf8(db.GetVersion()) << "', max threads " << int(db.GetMaxThreads()) << ")\n";
    for (CZVTableInfo* table : db.tables) {
        std::cout << "  Table " << zv::ToUtf8(table->GetName()) << (table->GetSelected() ? "" : " (not selected)")
                  << ": structure " << table->GetCopyStructure() << ", data " << table->GetCopyData()
                  << ", sync insert/update/drop " << table->GetSyncInsert() << "/" << table->GetSyncUpdate() << "/"
                  << table->GetSyncDrop() << "\n";
        for (CZVFieldInfo* field : table->fields)
            std::cout << "    Column " << zv::ToUtf8(field->GetName()) << " " << zv::ToUtf8(field->GetType())
                      << (field->GetLength() >= 0 ? "(" + std::to_string(field->GetLength()) + ")" : "")
                      << "  mapped as '" << zv::ToUtf8(field->GetTypeMappedString()) << "'\n";
        for (CZVIndexInfo* index : table->indexes) std::cout << "    Index " << zv::ToUtf8(index->GetName()) << "\n";
        for (CZVForeignKeyInfo* key : table->foreignKeys)
            std::cout << "    Foreign key " << zv::ToUtf8(key->GetName()) << "\n";
        if (CZVFilterInfo* filter = table->GetFilter())
            for (int i = 0; i < filter->GetItemCount(); ++i) {
                CZVFilterItemInfo* item = filter->GetItem(i);
                std::cout << "    Filter on " << zv::ToUtf8(item->GetFieldID()) << " (condition " << item->GetCondition()
                          << ") with " << zv::ToUtf8(item->GetValue().GetStringValue()) << "\n";
            }
    }
    for (CZVQueryInfo* view : db.views) std::cout << "  View " << zv::ToUtf8(view->GetName()) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    ZVMSSQLAzureInit(u"");
    std::string path = argc > 1 ? argv[1]
                                : (std::filesystem::temp_directory_path() / "describe_database.json").string();
    try {
        std::unique_ptr<CZVDatabaseInfo> db = BuildDescription();
        {
            CZVFileSerializer store(zv::FromUtf8(path));
            store.DeleteSection(u"Database");
            store.OpenSection(u"Database", 1);
            db->Serialize(&store);
            store.CloseSection();
            store.Save();
        }
        std::cout << "Saved to " << path << "\n";

        CZVFileSerializer store(zv::FromUtf8(path));
        CZVGenericClassFactory factory;
        CZVGenericDatabaseInfo loaded;
        store.OpenSection(u"Database", 0);
        loaded.UnSerialize(&store, &factory);
        store.CloseSection();
        loaded.AdoptMembers();
        Print(loaded);
    } catch (CZVMSSQLAzureException& e) {
        std::cerr << "Failed: " << zv::ToUtf8(e.GetErrMessage()) << "\n";
        ZVMSSQLAzureDestroy();
        return 1;
    }
    ZVMSSQLAzureDestroy();
    return 0;
}
