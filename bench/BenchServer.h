#pragma once

// What the benchmarks that reach a server share: the server the tests are
// given (ZV_TEST_MSSQL_*), and a bare ODBC connection to it made the way the
// library's provider makes its own (same driver, same TLS settings), for the
// plain ODBC loops the library is measured against.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ado/ZVOdbcApi.h"
#include "ado/ZVOdbcConnectionString.h"
#include "frame/ZVString.h"
#include "tests/support/ServerSettings.h"

namespace zvbench {

using zvtest::kNoServerConfigured;
using zvtest::ServerEnv;
using zvtest::ServerFromEnvironment;
using zvtest::SettingsFor;

struct PlainServerOdbc {
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    bool connected = false;

    explicit PlainServerOdbc(const ServerEnv& s) {
        zv::ProviderOpenRequest request;
        request.connectionString = zv::FromUtf8("Data Source=" + s.host + "," + std::to_string(s.port) +
                                                ";Initial Catalog=" + s.database + ";Encrypt=yes");
        request.user = zv::FromUtf8(s.user);
        request.password = zv::FromUtf8(s.password);
        zv::OdbcConnectRecipe recipe =
            zv::TranslateForDriver(request, zv::ResolveOdbcDriver(), zv::ResolveOdbcTlsOptions());
        // FreeTDS takes the certificate settings from a configuration file;
        // the library's own one stays in place for its connections.
        const char* previous = std::getenv("FREETDSCONF");
        const std::string kept = previous ? previous : "";
        std::string conf;
        if (!recipe.freetdsConf.empty()) {
            char name[] = "/tmp/zvbench-XXXXXX";
            const int fd = ::mkstemp(name);
            if (fd < 0) return;
            const bool written = ::write(fd, recipe.freetdsConf.data(), recipe.freetdsConf.size()) ==
                                 static_cast<ssize_t>(recipe.freetdsConf.size());
            ::close(fd);
            conf = name;
            if (!written) {
                ::unlink(name);
                return;
            }
            ::setenv("FREETDSCONF", name, 1);
        }
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        connected = SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, zv::OdbcText(recipe.connectionString), SQL_NTS,
                                                    nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
        if (!conf.empty()) {
            if (previous) ::setenv("FREETDSCONF", kept.c_str(), 1);
            else ::unsetenv("FREETDSCONF");
            ::unlink(conf.c_str());
        }
    }
    ~PlainServerOdbc() {
        if (connected) SQLDisconnect(dbc);
        if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    PlainServerOdbc(const PlainServerOdbc&) = delete;
    PlainServerOdbc& operator=(const PlainServerOdbc&) = delete;
};

}  // namespace zvbench
