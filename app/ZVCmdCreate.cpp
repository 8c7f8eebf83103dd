// zvmssql create: creates the structure of a database description file on the server: tables, keys, views.

#include <iostream>
#include <memory>

#include "app/ZVAppCommand.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVDescriptionFile.h"
#include "structure/ZVStructureCreate.h"

namespace {

std::string file;
bool createDatabase = false;

void Declare(CLI::App& app) {
    app.add_option("FILE", file, "the database description file")->required();
    app.add_flag("--create-database", createDatabase,
                 "create the database of the settings first when the server lacks it (with the file's collation)");
}

int Create(zvapp::Options& options) {
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> database = zv::structure::ReadDatabaseFile(zv::FromUtf8(file));
    const auto problems = zv::structure::CheckDatabase(*database);
    for (const auto& p : problems) std::cerr << "zvmssql: " << zv::ToUtf8(zv::structure::DescribeProblem(p)) << std::endl;
    if (!problems.empty()) return 1;

    CZVMSSQLAzureDatabaseConnection connection;
    const std::u16string name = options.settings.GetDatabaseName();
    if (createDatabase) {
        if (name.empty()) {
            std::cerr << "zvmssql: --create-database needs the database named (--database)" << std::endl;
            return 1;
        }
        // The login goes to the login's default database: the one named may
        // not exist yet.
        options.settings.SetDatabaseName(u"");
        options.settings.SetDBName(u"");
    }
    zvapp::OpenConnection(options, connection);
    if (createDatabase) {
        if (zv::structure::CreateDatabaseIfMissing(connection, name, database->GetCollation()))
            std::cout << "created database " << zv::ToUtf8(zv::BracketName(name)) << std::endl;
        connection.GetDatabaseConnectionInfo()->SetDatabaseName(name);
    }
    // Tables, then every foreign key, then the views, in one transaction.
    for (const std::u16string& line : zv::structure::CreateStructure(connection, *database, {}).created)
        std::cout << "created " << zv::ToUtf8(line) << std::endl;
    return 0;
}

const zvapp::RegisterCommand kCreate{
    {"create", "create the tables, keys, indexes and views of a description file in one transaction", zvapp::kConnects, &Declare, &Create}};

}  // namespace
