// Feeds every seed and reproducer file of fuzz/corpus/<target>/ and
// fuzz/regressions/<target>/ to its harness once, as one test per file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzTarget.h"

namespace {

namespace fs = std::filesystem;

// Turns each regular file in a harness's folders into one parameterized test that feeds the file's
// bytes to that harness. Cases() walks the registered targets and lists their files. A Case
// carries its target by name, and the test body looks the function up again with Harness(). A
// separate test checks that the targets have seeds at all.
struct Case {
    std::string target;
    std::string kind;  // "corpus" or "regressions"
    fs::path file;
    std::string name;  // readable and stable: target, kind and file name
};

// GoogleTest accepts only letters, digits and underscores in a parameter name and needs each name
// to be unique. File names in one folder must therefore still differ after the replacement: a-1
// and a.1 both become a_1.
std::string TestName(const std::string& target, const std::string& kind, const std::string& file) {
    std::string name = target + "_" + kind + "_" + file;
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) c = '_';
    return name;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const auto& target : zv::fuzz::Targets()) {
        for (const char* kind : {"corpus", "regressions"}) {
            const fs::path dir = fs::path(ZV_FUZZ_DIR) / kind / target.name;
            // A target without this folder adds no cases; iterating a missing directory would
            // throw.
            if (!fs::is_directory(dir)) continue;
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.is_regular_file()) files.push_back(entry.path());
            // Directory iteration has no specified order, so sorting keeps the test order the same
            // between runs and machines.
            std::sort(files.begin(), files.end());
            for (const auto& f : files)
                cases.push_back({target.name, kind, f, TestName(target.name, kind, f.filename().string())});
        }
    }
    return cases;
}

zv::fuzz::TargetFunction Harness(const std::string& name) {
    for (const auto& t : zv::fuzz::Targets())
        if (name == t.name) return t.run;
    return nullptr;
}

class FuzzInputFile : public testing::TestWithParam<Case> {};

TEST_P(FuzzInputFile, KeepsItsProperties) {
    const Case& c = GetParam();
    // Binary mode keeps line-end translation from changing the input on Windows.
    std::ifstream in(c.file, std::ios::binary);
    ASSERT_TRUE(in) << c.file;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto run = Harness(c.target);
    ASSERT_NE(run, nullptr) << c.target;
    // The harness's return value is not looked at. PropertyFailure is no std::exception, so it
    // needs its own handler for its text to reach the report.
    try {
        run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    } catch (const zv::fuzz::PropertyFailure& failure) {
        FAIL() << c.file.string() << "\n" << failure.what;
    }
}

// GoogleTest evaluates Cases() while it is being initialized in main, by which time the static
// registrations have filled the target list.
INSTANTIATE_TEST_SUITE_P(Files, FuzzInputFile, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Every harness has seeds, so that each one runs in the normal test command.
TEST(FuzzTargets, EveryTargetHasASeedCorpus) {
    for (const auto& t : zv::fuzz::Targets()) {
        const fs::path dir = fs::path(ZV_FUZZ_DIR) / "corpus" / t.name;
        // The directory test comes first because is_empty throws on a missing path.
        EXPECT_TRUE(fs::is_directory(dir) && !fs::is_empty(dir)) << t.name;
    }
}

}  // namespace
