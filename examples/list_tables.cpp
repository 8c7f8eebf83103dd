// Connects to a server, prints its version and the tables of the database:
// the first steps of every host.
//
//   example_list_tables HOST DATABASE USER      (password from ZVMSSQL_PASSWORD)

#include <cstdlib>
#include <iostream>

#include "zvCoreMSSQLAzure.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: example_list_tables HOST DATABASE USER  (password in ZVMSSQL_PASSWORD)\n";
        return 2;
    }
    ZVMSSQLAzureInit(u"");  // the library's own messages
    int rc = 0;
    try {
        CZVMSSQLAzureDatabaseConnectionInfo settings;
        settings.SetHostName(zv::FromUtf8(argv[1]));
        settings.SetHostPort(1433);
        settings.SetDBName(zv::FromUtf8(argv[2]));
        settings.SetUserName(zv::FromUtf8(argv[3]));
        const char* password = std::getenv("ZVMSSQL_PASSWORD");
        settings.SetUserPass(zv::FromUtf8(password ? password : ""));

        CZVMSSQLAzureDatabaseConnection connection;
        connection.Create(&settings);
        std::cout << zv::ToUtf8(connection.GetDBMSVersion()) << "\n";

        CZVMSSQLAzureRecordsetQuery query;
        query.Create(&connection, u"select s.name, t.name from sys.tables t join sys.schemas s on s.schema_id = t.schema_id", 0);
        for (; !query.GetEOF(); query.MoveNext())
            std::cout << zv::ToUtf8(query.GetFieldValue(0)->GetStringValue()) << "."
                      << zv::ToUtf8(query.GetFieldValue(1)->GetStringValue()) << "\n";
        connection.Close();
    } catch (CZVException& e) {
        std::cerr << zv::ToUtf8(e.GetErrMessage()) << "\n";
        rc = 1;
    }
    ZVMSSQLAzureDestroy();
    return rc;
}
