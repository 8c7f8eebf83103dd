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

// The host's own text conversions (UTF-16 to UTF-8 and back).
std::string Text(const std::u16string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Wide(const std::string& s) {
    std::u16string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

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
    std::cout << "Database " << Text(db.GetName()) << " (schema '" << Text(db.GetSchemaName()) << "', version '"
              << Text(db.GetVersion()) << "', max threads " << int(db.GetMaxThreads()) << ")\n";
    for (CZVTableInfo* table : db.tables) {
        std::cout << "  Table " << Text(table->GetName()) << (table->GetSelected() ? "" : " (not selected)")
                  << ": structure " << table->GetCopyStructure() << ", data " << table->GetCopyData()
                  << ", sync insert/update/drop " << table->GetSyncInsert() << "/" << table->GetSyncUpdate() << "/"
                  << table->GetSyncDrop() << "\n";
        for (CZVFieldInfo* field : table->fields)
            std::cout << "    Column " << Text(field->GetName()) << " " << Text(field->GetType())
                      << (field->GetLength() >= 0 ? "(" + std::to_string(field->GetLength()) + ")" : "")
                      << "  mapped as '" << Text(field->GetTypeMappedString()) << "'\n";
        for (CZVIndexInfo* index : table->indexes) std::cout << "    Index " << Text(index->GetName()) << "\n";
        for (CZVForeignKeyInfo* key : table->foreignKeys)
            std::cout << "    Foreign key " << Text(key->GetName()) << "\n";
        if (CZVFilterInfo* filter = table->GetFilter())
            for (int i = 0; i < filter->GetItemCount(); ++i) {
                CZVFilterItemInfo* item = filter->GetItem(i);
                std::cout << "    Filter on " << Text(item->GetFieldID()) << " (condition " << item->GetCondition()
                          << ") with " << Text(item->GetValue().GetStringValue()) << "\n";
            }
    }
    for (CZVQueryInfo* view : db.views) std::cout << "  View " << Text(view->GetName()) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    ZVMSSQLAzureInit(u"");
    std::string path = argc > 1 ? argv[1]
                                : (std::filesystem::temp_directory_path() / "describe_database.json").string();
    try {
        std::unique_ptr<CZVDatabaseInfo> db = BuildDescription();
        {
            CZVFileSerializer store(Wide(path));
            store.DeleteSection(u"Database");
            store.OpenSection(u"Database", 1);
            db->Serialize(&store);
            store.CloseSection();
            store.Save();
        }
        std::cout << "Saved to " << path << "\n";

        CZVFileSerializer store(Wide(path));
        CZVGenericClassFactory factory;
        CZVGenericDatabaseInfo loaded;
        store.OpenSection(u"Database", 0);
        loaded.UnSerialize(&store, &factory);
        store.CloseSection();
        loaded.AdoptMembers();
        Print(loaded);
    } catch (CZVMSSQLAzureException& e) {
        std::cerr << "Failed: " << Text(e.GetErrMessage()) << "\n";
        ZVMSSQLAzureDestroy();
        return 1;
    }
    ZVMSSQLAzureDestroy();
    return 0;
}
