// Runs the zvmssql program of this build for the tool tests.
#include "support/ToolRunner.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zvtest {

std::string ToolPath(std::string& why) {
    const char* dir = std::getenv("ZV_TEST_BUILD_DIR");
    if (!dir) {
        why = "ZV_TEST_BUILD_DIR is not set (run the tests through ctest)";
        return {};
    }
    const std::string tool = std::string(dir) + "/zvmssql";
    if (!std::filesystem::exists(tool)) {
        why = "zvmssql was not built: " + tool;
        return {};
    }
    return tool;
}

std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

std::string ToolEnvironment(const ServerEnv& env) {
    std::string out = "ZVMSSQL_HOST=" + ShellQuoted(env.host) + " ZVMSSQL_PORT=" + std::to_string(env.port) +
                      " ZVMSSQL_USER=" + ShellQuoted(env.user) + " ZVMSSQL_PASSWORD=" + ShellQuoted(env.password) +
                      " ZVMSSQL_DATABASE=" + ShellQuoted(env.database);
    if (env.trustCertificate) out += " ZV_ODBC_TRUST_SERVER_CERTIFICATE=1";
    if (!env.encrypt) out += " ZVMSSQL_ENCRYPT=no";
    return out;
}

ToolRun RunTool(const std::string& tool, const std::string& arguments, const std::string& environment) {
    const std::string command =
        (environment.empty() ? "" : "env " + environment + " ") + ShellQuoted(tool) + " " + arguments + " 2>&1";
    ToolRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    const int status = pclose(p);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace zvtest
