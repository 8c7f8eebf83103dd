#pragma once

// Running the zvmssql program of this build from a test: where it is, the
// connection environment for the configured server, and one run with both
// output streams captured.

#include <string>

#include "support/ServerSettings.h"

namespace zvtest {

struct ToolRun {
    int rc = -1;      // exit code; -1 when it did not run or did not exit
    std::string out;  // standard output and standard error
};

// The zvmssql of this build (ctest sets ZV_TEST_BUILD_DIR), or "" with the
// reason in `why`.
std::string ToolPath(std::string& why);

// A word for the shell that stays one word whatever it holds: 'text', with
// every ' written as '\''.
std::string ShellQuoted(const std::string& text);

// ZVMSSQL_HOST=... ZVMSSQL_PORT=... ZVMSSQL_USER=... ZVMSSQL_PASSWORD=...
// ZVMSSQL_DATABASE=... for the configured server, each value shell-quoted,
// so that no password travels on a command line.
std::string ToolEnvironment(const ServerEnv& env);

// Runs `tool` with `arguments` (shell words, quoted by the caller) under
// `environment` (NAME=value words put before it with env).
ToolRun RunTool(const std::string& tool, const std::string& arguments, const std::string& environment = "");

// The whole content of a file the tool wrote ("" when it cannot be read).
std::string FileText(const std::string& path);

}  // namespace zvtest

// Skips the current test when the tool was not built, and says why.
#define ZV_REQUIRE_TOOL(var)                            \
    std::string var##_why;                              \
    const std::string var = ::zvtest::ToolPath(var##_why); \
    if (var.empty()) GTEST_SKIP() << var##_why
