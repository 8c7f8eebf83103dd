// Installs and removes the change tracking of tables and reads the history store.

#include "structure/ZVTracking.h"

#include <memory>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVChangeTracking.h"
#include "structure/ZVViewDefinition.h"

namespace zv {
namespace {

std::u16string HistoryStore(CZVMSSQLAzureDatabaseConnection& c) {
    return BracketName(SettingsSchema(&c)) + u"." + BracketName(kHistoryStoreName);
}

bool HistoryStoreExists(CZVMSSQLAzureDatabaseConnection& c) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, u"SELECT OBJECT_ID(" + TextLiteral(HistoryStore(c), true) + u", N'U')",
             CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    CZVVariant* id = q.GetEOF() ? nullptr : q.GetFieldValue(0);
    return id != nullptr && !id->IsNull();
}

// The table of the settings' schema with this name, loaded; throws when the
// schema has no such table. The name is found as the server finds it: the
// table spelled so, else the one table whose name differs only by case
// ("track install ORDERS" of a table orders in a case-insensitive
// database; a case-sensitive one may hold Orders beside orders).
void LoadTable(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& name, CZVMSSQLAzureTable& table) {
    CZVMSSQLAzureTableSet* set = c.GetTableSet();
    set->Create(&c);
    std::vector<std::u16string> alike;
    std::u16string schema;
    for (; !set->GetEOF(); set->MoveNext()) {
        const std::u16string listed = set->GetTableName();
        if (listed == name) {
            alike.assign(1, listed);
            schema = set->GetTableSchema();
            break;
        }
        if (EqualsNoCase(listed, name)) {
            alike.push_back(listed);
            schema = set->GetTableSchema();
        }
    }
    if (alike.size() != 1)
        throw CZVMSSQLAzureException(
            Format(alike.empty() ? u"The schema %s has no table %s"
                                 : u"The schema %s has several tables named %s but for case: name it as it is spelled",
                   BracketName(SettingsSchema(&c)), BracketName(name)),
            1);
    table.Create(set, alike.front(), schema, 0);
}

}  // namespace

bool EnsureHistoryStore(CZVMSSQLAzureDatabaseConnection& c) {
    if (HistoryStoreExists(c)) return false;
    std::unique_ptr<CZVTableInfo> store(c.CreateHistoryStoreTableInfo());
    for (auto make : {&CZVMSSQLAzureDatabaseConnection::CreateTimeMarkFieldInfo,
                      &CZVMSSQLAzureDatabaseConnection::CreateRecordStateFieldInfo,
                      &CZVMSSQLAzureDatabaseConnection::CreateTableNameFieldInfo,
                      &CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeySrcDataFieldInfo,
                      &CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeyDestDataFieldInfo}) {
        store->AddField((c.*make)());
    }
    // The triggers find entries by table name and current key.
    CZVIndexInfo* key = c.CreatePrimaryKeyIndexInfo();
    for (const char16_t* column : {kHistoryTableName, kHistoryKeySrc}) {
        CZVIndexFieldInfo* entry = c.CreateIndexFieldInfo();
        entry->FieldName = column;
        entry->SetFieldID(store->GetFieldByName(column)->GetID());
        key->fields.push_back(entry);
    }
    store->AddIndex(key);
    // Sent as its own statement, not through AddTableEx: the key text
    // columns need their binary collation, which column descriptions do not
    // carry.
    if (c.RunSQL(HistoryStoreSQL(SettingsSchema(&c), *store)) == 0)
        throw CZVMSSQLAzureException(Format(u"The history store %s could not be created", HistoryStore(c)), 1);
    return true;
}

void InstallTracking(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& given) {
    CZVMSSQLAzureTable table;
    LoadTable(c, given, table);
    // The triggers and entries carry the name as the table spells it.
    const std::u16string name = table.GetTableName();
    // Every check runs before the first trigger is sent: all three or none.
    TrackedTable tracked{table.GetSchema(), name, table.GetTableInfo()};
    TrackingKeyColumns(tracked);
    std::u16string names[] = {Format(u"after_insert_%s", name), Format(u"after_update_%s", name),
                              Format(u"after_drop_%s", name)};
    table.CreateInsertTrigger(names[0], table.IsExistTrigger(names[0]));
    table.CreateUpdateTrigger(names[1], table.IsExistTrigger(names[1]));
    table.CreateDeleteTrigger(names[2], table.IsExistTrigger(names[2]));
}

int RemoveTracking(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& given) {
    CZVMSSQLAzureTable table;
    LoadTable(c, given, table);
    const std::u16string name = table.GetTableName();
    int dropped = 0;
    for (const char16_t* format : {u"after_insert_%s", u"after_update_%s", u"after_drop_%s"}) {
        std::u16string trigger = Format(format, name);
        if (!table.IsExistTrigger(trigger)) continue;
        table.DropTrigger(trigger);
        ++dropped;
    }
    return dropped;
}

std::vector<HistoryEntry> ReadHistory(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& since,
                                      const std::vector<std::u16string>& tables) {
    std::u16string sql = u"SELECT CONVERT(NVARCHAR(19), timemark, 120), record_state, table_name, pk_date_src, "
                         u"pk_date_dest FROM " + HistoryStore(c);
    if (!since.empty()) {
        // Only a date the parser read reaches the statement, written anew.
        double date = 0.0;
        if (!ParseOleDate(Trim(since), date))
            throw CZVMSSQLAzureException(Format(u"\"%s\" is not a date (YYYY-MM-DD [HH:MM:SS])", since), 1);
        sql += u" WHERE timemark >= CONVERT(DATETIME, " + TextLiteral(FormatOleDate(date), true) + u", 120)";
    }
    // The server picks the tables: it compares their names as it compares
    // table names (track show ORDERS finds the entries of orders).
    if (!tables.empty()) {
        std::u16string names;
        for (const std::u16string& t : tables) names += (names.empty() ? u"" : u", ") + TextLiteral(t, true);
        sql += (since.empty() ? u" WHERE " : u" AND ") + std::u16string(u"table_name IN (") + names + u")";
    }
    sql += u" ORDER BY timemark, table_name, pk_date_src";
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, sql, CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    std::vector<HistoryEntry> out;
    auto text = [&](int i) {
        CZVVariant* v = q.GetFieldValue(i);
        return v ? v->GetStringValue() : std::u16string();
    };
    for (; !q.GetEOF(); q.MoveNext()) {
        HistoryEntry e;
        e.table = text(2);
        e.timemark = text(0);
        CZVVariant* state = q.GetFieldValue(1);
        e.state = state ? state->GetInt() : 0;
        e.key = text(3);
        e.oldKey = text(4);
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace zv
