#pragma once

// Building database descriptions for the structure tests: the column,
// index and key builders of the dialect tests, and tables in a schema.

#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/ExampleDatabase.h"

namespace structure_test {

using dialect_test::AddColumn;
using dialect_test::AddForeignKey;
using dialect_test::AddIndex;

// A new table of the database, in the schema.
inline CZVMSSQLAzureTableInfo* AddTable(CZVMSSQLAzureDatabaseInfo& db, const char16_t* name,
                                        const std::u16string& schema) {
    auto* t = new CZVMSSQLAzureTableInfo();
    t->SetName(name);
    t->SetSrcName(name);
    t->SetTableSchema(schema);
    db.AddTable(t);
    return t;
}

}  // namespace structure_test
