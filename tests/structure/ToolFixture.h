#pragma once

// A test that runs this build's zvmssql: the tool's path, a scratch folder
// removed afterwards, and the library initialised for the test's own
// connections.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "frame/ZVModule.h"
#include "support/ToolRunner.h"

namespace structure_test {

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        tool = zvtest::ToolPath(why);
        if (tool.empty()) GTEST_SKIP() << why;
        char pattern[] = "/tmp/zv_structure_tool_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        ZVMSSQLAzureInit(u"");
    }
    void TearDown() override {
        if (!folder.empty()) std::filesystem::remove_all(folder);
        ZVMSSQLAzureDestroy();
    }
    // Runs the tool with `env` in front; standard error is read too.
    zvtest::ToolRun Tool(const std::string& env, const std::string& args) {
        return zvtest::RunTool(tool, args, "-u ZVMSSQL_SETTINGS " + env);
    }
    std::string tool;
    std::string folder;
};

}  // namespace structure_test
