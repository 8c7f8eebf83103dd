#pragma once

// Creating a whole described structure in the connected database, as it
// was read: schemas, sequences, tables with their constraints and indexes,
// then every foreign key (self and cyclic references included), then the
// views in dependency order. The same statements make a replayable
// Transact-SQL script.
//
//   auto db = zv::structure::ReadDatabaseFile(u"shop.zvdb.json");
//   zv::structure::StructureReport report = zv::structure::CreateStructure(connection, *db, {});
//   for (const auto& line : report.created) std::cout << zv::ToUtf8(line) << "\n";

#include <string>
#include <vector>

#include "frame/ZVExport.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureDatabaseInfo;
class CZVQueryInfo;

namespace zv::structure {

struct StructureOptions {
    bool withViews = true;
    bool withSequences = true;
};

// One batch of the structure: what it makes ("table [dbo].[T]") and its
// statements. A batch is sent on its own (CREATE VIEW must begin one).
struct StructureBatch {
    std::u16string what;
    std::u16string sql;
};

// The batches, in the order they run: a CREATE SCHEMA for each schema that
// is missing, the sequences, each selected table in creation order (CREATE
// TABLE with its primary key, UNIQUE and CHECK constraints, its indexes,
// disabled checks), the foreign keys of each table (ALTER TABLE ... ADD
// CONSTRAINT, then CHECK or NOCHECK), and the views, each after the views
// it selects from. Throws CZVMSSQLAzureException for a member that cannot
// be written (nothing is half-built: no batch is returned then).
ZV_EXPORT std::vector<StructureBatch> StructureBatches(CZVMSSQLAzureDatabaseInfo& database,
                                                       const StructureOptions& options);

// The views in the order they can be created: each after the views of the
// description whose names its SELECT text uses (bare, bracketed or
// schema-qualified); views in a cycle keep their list order.
ZV_EXPORT std::vector<CZVQueryInfo*> ViewCreationOrder(CZVMSSQLAzureDatabaseInfo& database);

// What CreateStructure made, one line per batch, in order.
struct StructureReport {
    std::vector<std::u16string> created;
};

// Runs StructureBatches in one transaction: either everything is created,
// or the server's refusal is thrown (CZVMSSQLAzureException with its
// SQLSTATE and number) and nothing remains.
ZV_EXPORT StructureReport CreateStructure(CZVMSSQLAzureDatabaseConnection& connection,
                                          CZVMSSQLAzureDatabaseInfo& database, const StructureOptions& options);

// The batches as a script that a T-SQL client (or zvmssql query) runs back:
// each batch after a comment line naming it, followed by a line GO.
ZV_EXPORT std::u16string StructureScript(CZVMSSQLAzureDatabaseInfo& database, const StructureOptions& options);

// Creates the database when the server does not have it (with the given
// collation unless it is empty) and moves the session into it; false when
// it existed already.
ZV_EXPORT bool CreateDatabaseIfMissing(CZVMSSQLAzureDatabaseConnection& connection, const std::u16string& name,
                                       const std::u16string& collation);

}  // namespace zv::structure
