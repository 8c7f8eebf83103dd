// zvmssql ddl: checks a database description file and prints the batches that would create its tables (no server).

#include <iostream>
#include <memory>

#include "app/ZVAppCommand.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVDescriptionFile.h"
#include "structure/ZVStructureCreate.h"

namespace {

std::string file;

void Declare(CLI::App& app) { app.add_option("FILE", file, "the database description file")->required(); }

int Ddl(zvapp::Options&) {
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> database = zv::structure::ReadDatabaseFile(zv::FromUtf8(file));
    const auto problems = zv::structure::CheckDatabase(*database);
    for (const auto& p : problems) std::cerr << "zvmssql: " << zv::ToUtf8(zv::structure::DescribeProblem(p)) << std::endl;
    if (!problems.empty()) return 1;
    // What zvmssql create sends: tables, then their keys, then the views.
    std::cout << zv::ToUtf8(zv::structure::StructureScript(*database, {})) << std::flush;
    return 0;
}

const zvapp::RegisterCommand kDdl{{"ddl", "check a description file and print the batches that create its tables",
                                   zvapp::kOffline, &Declare, &Ddl}};

}  // namespace
