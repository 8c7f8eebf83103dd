// zvmssql schema: reads the tables and views of the database into a description file, or prints their statements.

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

namespace {

// The schemas that hold base tables or views, or the one asked for.
std::vector<std::u16string> Schemas(CZVMSSQLAzureDatabaseConnection& connection, const std::string& only) {
    if (!only.empty()) return {zv::FromUtf8(only)};
    std::vector<std::u16string> out;
    CZVMSSQLAzureRecordsetQuery query;
    query.Create(&connection,
                 u"SELECT DISTINCT TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE IN ('BASE TABLE', 'VIEW') "
                 u"ORDER BY TABLE_SCHEMA",
                 CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    for (; !query.GetEOF(); query.MoveNext()) out.push_back(query.GetFieldValue(0)->GetStringValue());
    return out;
}

struct {
    std::string onlySchema;
    std::string out;
} args;

void Declare(CLI::App& app) {
    app.add_option("--only-schema", args.onlySchema, "read only this schema");
    app.add_option("-o,--out", args.out, "write a description file instead of printing the statements");
}

int Schema(zvapp::Options& options) {
    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    auto* settings = static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo());
    auto database = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    database->SetVersion(connection.GetDBMSVersion());
    // Each schema is read set-based, with its views: a fixed number of
    // catalog statements however many tables it has.
    for (const std::u16string& schema : Schemas(connection, args.onlySchema)) {
        settings->SetSchema(schema);
        zv::ReadOptions read;
        read.withViews = 1;
        std::unique_ptr<CZVMSSQLAzureDatabaseInfo> part = zv::ReadDatabase(connection, read);
        while (!part->tables.empty()) database->AddTable(part->tables.Take(0));
        while (!part->views.empty()) database->AddQuery(part->views.Take(0));
    }
    database->BindMembers();
    database->CollectObjects();

    const std::string out = args.out;
    if (!out.empty()) {
        zv::structure::WriteDatabaseFile(*database, zv::FromUtf8(out));
        std::cout << "wrote " << database->tables.size() << " tables and " << database->views.size() << " views to "
                  << out << std::endl;
        return 0;
    }
    std::cout << zv::ToUtf8(zv::structure::CreationScript(*database));
    for (CZVQueryInfo* view : database->views)
        std::cout << "-- view " << zv::ToUtf8(view->GetName()) << "\n" << zv::ToUtf8(view->GetSQL()) << "\n";
    std::cout << std::flush;
    return 0;
}

const zvapp::RegisterCommand kSchema{{"schema",
                                      "read the tables and views into a description file, or print their statements",
                                      zvapp::kConnects, &Declare, &Schema}};

}  // namespace
