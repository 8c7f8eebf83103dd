// Reads the tables and views of the connected database into one database description.

#include "structure/ZVDatabaseReader.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "structure/CZVMSSQLAzureQuery.h"
#include "structure/CZVMSSQLAzureQuerySet.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"

namespace zv {
namespace {

void ReadTablesOneByOne(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db, int namesOnly) {
    const CZVDatabaseConnectionInfo::NameSet names =
        c.GetDatabaseConnectionInfo() ? c.GetDatabaseConnectionInfo()->GetNameSet() : CZVDatabaseConnectionInfo::NameSet{};
    CZVMSSQLAzureTableSet* set = c.GetTableSet();
    set->Create(&c);
    for (; !set->GetEOF(); set->MoveNext()) {
        const std::u16string name = set->GetTableName();
        if (!names.empty() && names.find(name) == names.end()) continue;
        CZVMSSQLAzureTable table;
        table.Create(set, name, set->GetTableSchema(), namesOnly);
        auto* info = static_cast<CZVMSSQLAzureTableInfo*>(table.GetTableInfo());
        db.AddTable(new CZVMSSQLAzureTableInfo(*info, 0));
    }
}

void ReadViews(CZVMSSQLAzureDatabaseConnection& c, CZVMSSQLAzureDatabaseInfo& db) {
    CZVMSSQLAzureQuerySet* views = c.GetQuerySet();
    views->Create(&c);
    for (; !views->GetEOF(); views->MoveNext()) {
        CZVMSSQLAzureQuery view;
        view.Create(&c, views->GetQueryName(), views->GetQueryDefinition());
        db.AddQuery(new CZVMSSQLAzureQueryInfo(*static_cast<CZVMSSQLAzureQueryInfo*>(view.GetQueryInfo()), 0));
    }
}

}  // namespace

std::unique_ptr<CZVMSSQLAzureDatabaseInfo> ReadDatabase(CZVMSSQLAzureDatabaseConnection& c,
                                                        const ReadOptions& options) {
    auto db = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    db->SetGarbageSymbols(c.GetSpecialSymbols());
    db->SetGarbageReplace(u"_");
    ReadTablesOneByOne(c, *db, options.namesOnly);
    if (options.withViews) ReadViews(c, *db);
    db->SetVersion(c.GetDBMSVersion());
    return db;
}

}  // namespace zv
