#pragma once

// Reading the structure of the connected database into one description
// tree: the base tables of the settings' schema (only those of the settings'
// name set when it has names) and, on request, its views.

#include <memory>

#include "frame/ZVExport.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureDatabaseInfo;

namespace zv {

// How the tables are read: one live table object after the other (three
// catalog statements a table and more per index and foreign key), or the
// whole schema in a fixed number of set-based statements.
enum class ReadWay { kTableByTable, kSetBased };

struct ReadOptions {
    int withViews = 0;
    int namesOnly = 0;  // tables without columns, indexes and foreign keys
    ReadWay way = ReadWay::kSetBased;
    // The schema's sequences and the database's default collation too.
    int withSequences = 1;
};

// A new description of the database (the caller owns it). Failures of the
// catalog statements arrive as CZVMSSQLAzureException.
ZV_EXPORT std::unique_ptr<CZVMSSQLAzureDatabaseInfo> ReadDatabase(CZVMSSQLAzureDatabaseConnection& connection,
                                                                  const ReadOptions& options);

// Every schema that holds base tables or views (only `onlySchema` when it
// is not empty), each read set-based with its views and sequences, in one
// description with the database's collation and version; members bound.
// The connection settings' schema is the same again afterwards.
ZV_EXPORT std::unique_ptr<CZVMSSQLAzureDatabaseInfo> ReadAllSchemas(CZVMSSQLAzureDatabaseConnection& connection,
                                                                    const std::u16string& onlySchema);

}  // namespace zv
