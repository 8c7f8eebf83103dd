// zvmssql copy and sync: the command wrappers of the copy and sync engines (app/ZVCopy.h, app/ZVSync.h).

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "app/ZVCopy.h"
#include "app/ZVSync.h"
#include "frame/CZVFileSerializer.h"
#include "frame/ZVString.h"

namespace {

std::vector<std::u16string> List(const std::string& text) {
    std::vector<std::u16string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) out.push_back(zv::FromUtf8(part));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The target: the source's settings with the --target-* options over them,
// or a settings file of its own (--target-settings) with those options over
// it.
std::unique_ptr<CZVMSSQLAzureDatabaseConnectionInfo> TargetSettings(const zvapp::Options& options) {
    const std::string file = options.Value("target-settings");
    auto made = file.empty() ? std::make_unique<CZVMSSQLAzureDatabaseConnectionInfo>(options.settings)
                             : std::make_unique<CZVMSSQLAzureDatabaseConnectionInfo>();
    CZVMSSQLAzureDatabaseConnectionInfo& target = *made;
    if (!file.empty()) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) {
            std::cerr << "zvmssql: the settings file does not exist: " << file << std::endl;
            return nullptr;
        }
        CZVFileSerializer store(zv::FromUtf8(file));
        target.UnSerialize(&store);
    }
    if (const std::string v = options.Value("target-host"); !v.empty()) target.SetHostName(zv::FromUtf8(v));
    if (const std::string v = options.Value("target-port"); !v.empty()) {
        char* end = nullptr;
        const long port = std::strtol(v.c_str(), &end, 10);
        if (*end || port < 1 || port > 65535) {
            std::cerr << "zvmssql: --target-port must be a number from 1 to 65535" << std::endl;
            return nullptr;
        }
        target.SetHostPort(port);
    }
    if (const std::string v = options.Value("target-user"); !v.empty()) target.SetUserName(zv::FromUtf8(v));
    if (const std::string v = options.Value("target-password"); !v.empty()) target.SetUserPass(zv::FromUtf8(v));
    if (const std::string v = options.Value("target-database"); !v.empty()) target.SetDatabaseName(zv::FromUtf8(v));
    if (target.GetDatabaseName().empty() || (file.empty() && options.Value("target-host").empty() &&
                                              zv::EqualsNoCase(target.GetDatabaseName(),
                                                               options.settings.GetDatabaseName()))) {
        std::cerr << "zvmssql: the target needs a database other than the source's (--target-database NAME)"
                  << std::endl;
        return nullptr;
    }
    return made;
}

zvapp::copysql::Selection SelectionOf(const zvapp::Options& options) {
    zvapp::copysql::Selection s;
    s.schemas = List(options.Value("only-schema"));
    s.include = List(options.Value("include"));
    for (const std::string& p : options.positional) s.include.push_back(zv::FromUtf8(p));
    s.exclude = List(options.Value("exclude"));
    return s;
}

bool JobsOption(const zvapp::Options& options, int& jobs) {
    long n = 1;
    if (!zvapp::RowCountOption(options, "jobs", 1, 64, n)) return false;
    jobs = static_cast<int>(n);
    return true;
}

int Copy(zvapp::Options& options) {
    const auto target = TargetSettings(options);
    if (!target) return 2;
    zvapp::CopyJob job(options.settings, *target);
    long page = 0, batch = 0;
    if (!JobsOption(options, job.jobs) ||
        !zvapp::RowCountOption(options, "page", 5000, 1000000, page) ||
        !zvapp::RowCountOption(options, "batch", 1000, 100000, batch))
        return 2;
    job.pageRows = static_cast<unsigned>(std::max(2L, page));
    job.batchRows = static_cast<std::size_t>(batch);
    job.selection = SelectionOf(options);
    job.verifyOnly = options.Switch("verify-only");
    job.progress = &std::cerr;
    job.terminal = isatty(STDERR_FILENO) != 0;
    const zvapp::CopyReport report = zvapp::RunCopy(job);
    zvapp::PrintSummary(std::cout, report, job.verifyOnly ? "compared" : "copied");
    return report.Ok() ? 0 : 1;
}

int Sync(zvapp::Options& options) {
    const auto target = TargetSettings(options);
    if (!target) return 2;
    zvapp::SyncJob job(options.settings, *target);
    job.selection = SelectionOf(options);
    job.verify = !options.Switch("no-verify");
    job.progress = &std::cerr;
    job.terminal = isatty(STDERR_FILENO) != 0;
    const zvapp::CopyReport report = zvapp::RunSync(job);
    zvapp::PrintSummary(std::cout, report, "synchronised");
    return report.Ok() ? 0 : 1;
}

const std::vector<std::string> kTargetOptions = {"target-host",     "target-port",     "target-user",
                                                 "target-password", "target-database", "target-settings",
                                                 "only-schema",     "include",         "exclude"};

std::vector<std::string> With(std::vector<std::string> list, const std::vector<std::string>& more) {
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

const zvapp::RegisterCommand kCopy{
    {"copy",
     "copy [TABLE-PATTERN...] --target-database NAME [--target-host ...] [--only-schema S,...] [--include P,...] "
     "[--exclude P,...] [--jobs N] [--page ROWS] [--batch ROWS] [--verify-only]",
     "copy the tables (all, or those the patterns name) with their structure and rows to the target database, "
     "verify each by the servers' row counts and content sums, and record what is done so that a rerun resumes",
     With(kTargetOptions, {"jobs", "page", "batch"}), {"verify-only"}, true, &Copy, 0, -1}};

const zvapp::RegisterCommand kSync{
    {"sync", "sync [TABLE-PATTERN...] --target-database NAME [--target-host ...] [--no-verify]",
     "bring the target up to date with the changes the source's change tracking recorded since the last sync",
     kTargetOptions, {"no-verify"}, true, &Sync, 0, -1}};

}  // namespace
