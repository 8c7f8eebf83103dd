#pragma once

// Change tracking of whole tables on an open connection: the history store
// of the settings' schema and the three triggers of a table.
//
//   zv::EnsureHistoryStore(connection);
//   zv::InstallTracking(connection, u"Orders");   // after_insert_Orders, ...
//   zv::RemoveTracking(connection, u"Orders");

#include <string>
#include <vector>

#include "frame/ZVExport.h"

class CZVMSSQLAzureDatabaseConnection;

namespace zv {

// Creates [schema].[history_store] from the connection's descriptions, its
// primary key over (table_name, pk_date_src) and its key text columns in a
// binary collation, when the schema has none. True when it was created. A
// store that exists is left as it is: one made before its key columns were
// binary keeps working, its triggers comparing keys as before (in the
// database's default collation).
ZV_EXPORT bool EnsureHistoryStore(CZVMSSQLAzureDatabaseConnection& connection);

// Creates (or replaces) the insert, update and delete triggers of the table
// of the settings' schema; the table is named as the server compares names
// (ORDERS finds orders in a case-insensitive database). Throws CZVMSSQLAzureException, before any trigger
// is sent, when there is no such table or it cannot be tracked.
ZV_EXPORT void InstallTracking(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& table);
// Drops the three triggers of the table (those that exist) and says how
// many there were: 0 for a table that was not tracked.
ZV_EXPORT int RemoveTracking(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& table);

// One entry of the history store.
struct HistoryEntry {
    std::u16string timemark;  // YYYY-MM-DD HH:MM:SS
    int state = 0;            // 1 inserted, 2 updated, 3 deleted
    std::u16string table;
    std::u16string key;       // pk_date_src
    std::u16string oldKey;    // pk_date_dest
};
// The entries recorded at or after `since` (a date text the frame's date
// parser reads; empty for all), of the named tables only when `tables` is
// not empty (names compared by the server), in time order. Throws when `since` is not a date.
ZV_EXPORT std::vector<HistoryEntry> ReadHistory(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& since,
                                                const std::vector<std::u16string>& tables);

}  // namespace zv
