// zvmssql create: creates the tables of a database description file on the server, referenced tables first.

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

namespace {

std::string file;

void Declare(CLI::App& app) { app.add_option("FILE", file, "the database description file")->required(); }

int Create(zvapp::Options& options) {
    std::unique_ptr<CZVMSSQLAzureDatabaseInfo> database = zv::structure::ReadDatabaseFile(zv::FromUtf8(file));
    const auto problems = zv::structure::CheckDatabase(*database);
    for (const auto& p : problems) std::cerr << "zvmssql: " << zv::ToUtf8(zv::structure::DescribeProblem(p)) << std::endl;
    if (!problems.empty()) return 1;

    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    auto* settings = static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo());
    CZVMSSQLAzureTableSet* set = connection.GetTableSet();
    for (CZVMSSQLAzureTableInfo* table : zv::structure::CreationOrder(*database)) {
        const std::u16string schema = zv::structure::SchemaOf(*table);
        // A schema the server does not have yet is made first.
        connection.RunSQL(u"IF SCHEMA_ID(" + zv::TextLiteral(schema, true) + u") IS NULL EXEC (" +
                          zv::TextLiteral(u"CREATE SCHEMA " + zv::BracketName(schema), true) + u")");
        settings->SetSchema(schema);
        set->AddTableEx(table, 0);
        std::cout << "created " << zv::ToUtf8(zv::BracketName(schema) + u"." + zv::BracketName(table->GetName()))
                  << std::endl;
    }
    return 0;
}

const zvapp::RegisterCommand kCreate{
    {"create", "create the tables of a description file, referenced tables first", zvapp::kConnects, &Declare, &Create}};

}  // namespace
