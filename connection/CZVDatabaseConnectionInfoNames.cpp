#include "connection/CZVDatabaseConnectionInfo.h"
#include "model/CZVDatabaseInfo.h"
#include "model/CZVTableInfo.h"

void CZVDatabaseConnectionInfo::FillNameSet(CZVDatabaseInfo* database, int useSrcName) {
    if (!database) return;
    for (std::size_t i = 0; i < database->tables.size(); ++i) {
        CZVTableInfo* table = database->tables[i];
        if (!table || !table->GetSelected()) continue;
        AddName(useSrcName ? table->GetSrcName() : table->GetName());
    }
}
