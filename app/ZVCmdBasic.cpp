// zvmssql's basic commands: version, settings and connect.

#include <iostream>
#include <string>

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
    std::cout << "Encryption: " << (s.GetEncryptType() == aetNoEncrypt ? "no" : "yes") << "\n";
    const int login = s.GetConnectionTimeOut();
    std::cout << "Login time-out: " << (login > 0 ? std::to_string(login) + " s" : std::string("60 s (default)")) << "\n";
    std::cout << "Query time-out: "
              << (options.commandTimeout > 0 ? std::to_string(options.commandTimeout) + " s" : std::string("none")) << "\n";
    std::cout << "Connection string: " << zv::ToUtf8(zvapp::MaskedConnectionString(s)) << std::endl;
    if (!options.saveFile.empty()) {
        CZVFileSerializer file(zv::FromUtf8(options.saveFile));
        file.Clear();
        s.Serialize(&file);
        // What the library's settings do not store, in the tool's section.
        zvapp::SaveToolSettings(options, file);
        file.Save();
        std::cout << "Saved to " << options.saveFile << std::endl;
        // Process-wide choices are not settings of the connection: say so
        // rather than let the user believe they were kept.
        if (!options.notStored.empty()) {
            std::cout << "Not stored (give them again each time, or set their environment variables):";
            for (const std::string& name : options.notStored) std::cout << " --" << name;
            std::cout << std::endl;
        }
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
