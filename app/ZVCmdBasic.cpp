// zvmssql's basic commands: version, settings and connect.

#include <iostream>

#include "app/ZVAppCommand.h"
#include "frame/CZVFileSerializer.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

int Version(zvapp::Options&) {
    std::cout << "zvmssql " << zv::ToUtf8(ZVMSSQLAzureGetVer()) << std::endl;
    return 0;
}

int ShowSettings(zvapp::Options& options) {
    auto& s = options.settings;
    std::cout << zv::ToUtf8(zv::ReplaceAll(s.GetDatabaseConnectionInfo(), u"\r\n", u"\n")) << "\n";
    std::cout << "Schema: " << zv::ToUtf8(s.GetSchema()) << "\n";
    std::cout << "Connection string: " << zv::ToUtf8(zvapp::MaskedConnectionString(s)) << std::endl;
    if (!options.saveFile.empty()) {
        CZVFileSerializer file(zv::FromUtf8(options.saveFile));
        file.Clear();
        s.Serialize(&file);
        file.Save();
        std::cout << "Saved to " << options.saveFile << std::endl;
    }
    return 0;
}

int Connect(zvapp::Options& options) {
    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    CZVMSSQLAzureRecordsetQuery query;
    query.Create(&connection, u"SELECT @@VERSION, DB_NAME()", 0);
    std::u16string version, database;
    if (CZVVariant* v = query.GetFieldValue(0)) version = v->GetStringValue();
    if (CZVVariant* v = query.GetFieldValue(1)) database = v->GetStringValue();
    std::cout << zv::ToUtf8(zv::Trim(version)) << "\n";
    std::cout << "Database: " << zv::ToUtf8(database) << std::endl;
    connection.Close();
    return 0;
}

const zvapp::RegisterCommand kVersion{{"version", "print the library version", zvapp::kOffline, nullptr, &Version}};
const zvapp::RegisterCommand kSettings{{"settings",
                                        "print the connection settings and the connection string (the password is "
                                        "masked); with --save FILE also store them",
                                        zvapp::kConnects, nullptr, &ShowSettings}};
const zvapp::RegisterCommand kConnect{
    {"connect", "open the connection and print the server version", zvapp::kConnects, nullptr, &Connect}};

}  // namespace
