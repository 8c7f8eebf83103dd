// zvmssql: a small command-line tool on the library (see "zvmssql help").

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/ZVAppSettings.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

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
    // A copy of the settings names the database as its catalog, so the login
    // goes straight into it (an Azure user contained in one database cannot
    // log in to master).
    CZVMSSQLAzureDatabaseConnectionInfo target(options.settings);
    CZVMSSQLAzureDatabaseConnection connection;
    connection.Create(&target);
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

}  // namespace

int main(int argc, char** argv) {
    ZVMSSQLAzureInit(u"");
    const std::string command = argc > 1 ? argv[1] : "help";
    const std::vector<std::string> args(argv + (argc > 1 ? 2 : 1), argv + argc);
    int rc = 0;
    try {
        if (command == "version") {
            std::cout << "zvmssql " << zv::ToUtf8(ZVMSSQLAzureGetVer()) << std::endl;
        } else if (command == "help" || command == "--help" || command == "-h") {
            std::cout << zvapp::HelpText();
        } else if (command == "settings" || command == "connect") {
            zvapp::Options options;
            std::string error;
            if (!zvapp::ParseOptions(args, options, error)) {
                std::cerr << "zvmssql: " << error << "\n(see zvmssql help)" << std::endl;
                rc = 2;
            } else {
                rc = command == "settings" ? ShowSettings(options) : Connect(options);
            }
        } else {
            std::cerr << "zvmssql: unknown command " << command << "\n" << zvapp::HelpText();
            rc = 2;
        }
    } catch (CZVException& e) {
        std::cerr << "zvmssql: error " << e.GetErrCode() << ": " << zv::ToUtf8(e.GetErrMessage()) << std::endl;
        rc = 1;
    } catch (const std::exception& e) {
        std::cerr << "zvmssql: " << e.what() << std::endl;
        rc = 1;
    }
    ZVMSSQLAzureDestroy();
    return rc;
}
