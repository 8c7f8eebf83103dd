// zvmssql schema: reads the tables and views of the database into a description file, or prints their statements.

#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "app/ZVAppCommand.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/ZVDatabaseReader.h"
#include "structure/ZVDescriptionFile.h"
#include "structure/ZVStructureCreate.h"

namespace {

// Filled by CLI11 through the references that Declare hands out, then read by Schema.
struct {
    std::string onlySchema;
    std::string out;
    std::string script;
} args;

void Declare(CLI::App& app) {
    app.add_option("--only-schema", args.onlySchema, "read only this schema");
    app.add_option("-o,--out", args.out, "write a description file instead of printing the statements");
    app.add_option("--script", args.script,
                   "write a T-SQL script that creates the structure (batches separated by GO) into this file");
}

// Connects, reads the structure once, and then takes one of three exits: description file, script
// file or standard output.
int Schema(zvapp::Options& options) {
    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> database = zv::ReadAllSchemas(connection, zv::FromUtf8(args.onlySchema));

    const std::string out = args.out;
    // Tested before --script, so when both options are given the description file is written and
    // the T-SQL is not generated.
    if (!out.empty()) {
        zv::structure::WriteDatabaseFile(*database, zv::FromUtf8(out));
        std::cout << "wrote " << database->tables.size() << " tables and " << database->views.size() << " views to "
                  << out << std::endl;
        return 0;
    }
    const std::string script = zv::ToUtf8(zv::structure::StructureScript(*database, {}));
    if (!args.script.empty()) {
        // Binary mode writes the script's line ends unchanged.
        std::ofstream file(args.script, std::ios::binary | std::ios::trunc);
        file << script;
        // A failed open leaves the stream in an error state in which writes do nothing, and
        // buffered writes may fail on flushing. Testing after the flush catches both cases.
        if (!file.flush()) {
            std::cerr << "zvmssql: cannot write " << args.script << std::endl;
            return 1;
        }
        std::cout << "wrote the script of " << database->tables.size() << " tables and " << database->views.size()
                  << " views to " << args.script << std::endl;
        return 0;
    }
    // No summary line here: standard output carries the script alone and can be redirected into a
    // file.
    std::cout << script << std::flush;
    return 0;
}

// Constructed during static initialization with the pointers to Declare and Schema.
const zvapp::RegisterCommand kSchema{{"schema",
                                      "read the tables, views and sequences into a description file, or print a replayable T-SQL script",
                                      zvapp::kConnects, &Declare, &Schema}};

}  // namespace
