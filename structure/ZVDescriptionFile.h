#pragma once

// Database descriptions kept in a file of the file store, checked before
// they are created, and the order their tables can be created in.
//
//   auto db = zv::structure::ReadDatabaseFile(u"examples/shop.zvdb.json");
//   for (const auto& p : zv::structure::CheckDatabase(*db)) report(p);
//   for (CZVMSSQLAzureTableInfo* t : zv::structure::CreationOrder(*db)) ...

#include <memory>
#include <string>
#include <vector>

#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"

class CZVMSSQLAzureDatabaseInfo;
class CZVMSSQLAzureTableInfo;

namespace zv::structure {

// The store section a description file keeps its database in; the section
// "SqlServer" beside it holds what that layout leaves out (schemas, index
// and key columns and kinds).
inline constexpr char16_t kDatabaseSection[] = u"Database";

// Reads the database description of a file; its members are bound (IDs
// filled by name). Throws CZVMSSQLAzureException for an unreadable file or
// one without a database description.
ZV_EXPORT std::unique_ptr<CZVMSSQLAzureDatabaseInfo> ReadDatabaseFile(const std::u16string& path);
// Writes the description into the file, replacing the file whole.
ZV_EXPORT void WriteDatabaseFile(CZVMSSQLAzureDatabaseInfo& database, const std::u16string& path);

// One validation problem: where it is and what GetCorrect said.
struct DescriptionProblem {
    std::u16string table;
    std::u16string member;  // "column c", "index i", "foreign key k" or empty for the table itself
    ZVTypeErrors error = teNone;
};
// Every problem of the selected tables and their members, in list order.
ZV_EXPORT std::vector<DescriptionProblem> CheckDatabase(CZVMSSQLAzureDatabaseInfo& database);
// "table T, column c: teBadName (3)".
ZV_EXPORT std::u16string DescribeProblem(const DescriptionProblem& problem);
// "teBadName" for teBadName; the number for a value without a name.
ZV_EXPORT std::u16string TypeErrorName(ZVTypeErrors error);

// The selected tables, each after the tables its foreign keys reference
// (a cycle keeps the list order for the tables in it).
ZV_EXPORT std::vector<CZVMSSQLAzureTableInfo*> CreationOrder(CZVMSSQLAzureDatabaseInfo& database);
// The batches that create the selected tables in creation order, each
// after a comment line naming the table: what AddTableEx would send.
ZV_EXPORT std::u16string CreationScript(CZVMSSQLAzureDatabaseInfo& database);
// The schema a table is created in: its own, or "dbo" when it has none.
ZV_EXPORT std::u16string SchemaOf(const CZVMSSQLAzureTableInfo& table);

}  // namespace zv::structure
