// zvmssql copy and sync: the command wrappers of the copy and sync engines (app/ZVCopy.h, app/ZVSync.h).

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "app/ZVCopy.h"
#include "app/ZVSync.h"
#include "frame/ZVString.h"

namespace {

// What copy and sync share: the target and the tables.
struct TargetArguments {
    // Kept by DeclareTarget because the handlers receive only Options, while
    // ResolvePrefixedSettings must ask the parsed command which target options were given.
    CLI::App* command = nullptr;
    zvapp::ConnectionArguments target;
    std::vector<std::string> patterns;
    std::vector<std::string> schemas;
    std::vector<std::string> include;
    std::vector<std::string> exclude;
};

// Binds the options to fields of `a`, so `a` must live until the command has run; copyArgs and
// syncArgs do, being at namespace scope. The comma delimiter makes "--include a,b" two patterns.
void DeclareTarget(CLI::App& app, TargetArguments& a) {
    a.command = &app;
    app.add_option("TABLES", a.patterns,
                   "tables to take: names or patterns with * and ? (schema.name, or name in any schema); all when "
                   "none is given");
    app.add_option("--only-schema", a.schemas, "take the tables of these schemas only")->type_name("NAME")->delimiter(',');
    app.add_option("--include", a.include, "take the tables these patterns match (as TABLES)")
        ->type_name("PATTERN")
        ->delimiter(',');
    app.add_option("--exclude", a.exclude, "leave out the tables these patterns match")
        ->type_name("PATTERN")
        ->delimiter(',');
    zvapp::AddPrefixedConnectionOptions(app, "target", "Target", a.target);
}

// The target's settings, or null (and the reason on standard error).
std::unique_ptr<CZVMSSQLAzureDatabaseConnectionInfo> Target(const TargetArguments& a, const zvapp::Options& options,
                                                            const char* command) {
    std::string error;
    // Without --target-settings this starts as a copy of the source's settings, database name
    // included, so the check below also catches a target that was never named.
    auto target = zvapp::ResolvePrefixedSettings(*a.command, "target", a.target, options.settings, error);
    if (!target) {
        std::cerr << "zvmssql: " << error << std::endl;
        return nullptr;
    }
    // The common case is the same server: then the target must be another
    // database.
    const bool sameServer = zv::EqualsNoCase(target->GetHostName(), options.settings.GetHostName()) &&
                            target->GetHostPort() == options.settings.GetHostPort();
    // Database names are compared without regard to case: with source "Sales" on the same host and
    // port, "SALES" is refused. With another host or port the same name is allowed, but an empty
    // name never is.
    if (target->GetDatabaseName().empty() ||
        (sameServer && zv::EqualsNoCase(target->GetDatabaseName(), options.settings.GetDatabaseName()))) {
        std::cerr << "zvmssql: " << command
                  << " needs a target database other than the source (--target-database NAME)" << std::endl;
        return nullptr;
    }
    return target;
}

zvapp::copysql::Selection SelectionOf(const TargetArguments& a) {
    zvapp::copysql::Selection s;
    for (const std::string& v : a.schemas) s.schemas.push_back(zv::FromUtf8(v));
    // Names given as TABLES and patterns from --include end up in the same list, so the two forms
    // add to each other.
    for (const std::string& v : a.patterns) s.include.push_back(zv::FromUtf8(v));
    for (const std::string& v : a.include) s.include.push_back(zv::FromUtf8(v));
    for (const std::string& v : a.exclude) s.exclude.push_back(zv::FromUtf8(v));
    return s;
}

// ---- copy

struct {
    TargetArguments shared;
    // These initial values apply when the option is absent. The help texts in DeclareCopy repeat
    // them in brackets, so change both together.
    int jobs = 1;
    long page = 5000;
    long batch = 1000;
    bool verifyOnly = false;
} copyArgs;

void DeclareCopy(CLI::App& app) {
    DeclareTarget(app, copyArgs.shared);
    app.add_option("-j,--jobs", copyArgs.jobs, "tables copied at once, each on its own pair of connections (1)")
        ->check(CLI::Range(1, 64));
    // The lower limits keep negative numbers out, which the casts to unsigned types in Copy depend
    // on.
    app.add_option("--page", copyArgs.page, "rows read per statement (5000)")->check(CLI::Range(2L, 1000000L));
    app.add_option("--batch", copyArgs.batch, "rows written per bulk insert (1000)")->check(CLI::Range(1L, 100000L));
    app.add_flag("--verify-only", copyArgs.verifyOnly,
                 "copy nothing: compare each table's row count and content sum in both databases");
}

int Copy(zvapp::Options& options) {
    const auto target = Target(copyArgs.shared, options, "copy");
    // Exit code 2 marks a target that could not be used, before any copying starts; 1 is kept for
    // a run whose report is not Ok.
    if (!target) return 2;
    zvapp::CopyJob job(options.settings, *target);
    job.selection = SelectionOf(copyArgs.shared);
    job.jobs = copyArgs.jobs;
    job.pageRows = static_cast<unsigned>(copyArgs.page);
    job.batchRows = static_cast<std::size_t>(copyArgs.batch);
    job.verifyOnly = copyArgs.verifyOnly;
    // Null under -q. With standard error redirected to a file the stream is still set, but
    // `terminal` below is false, so the two must be judged separately.
    job.progress = options.quiet ? nullptr : &std::cerr;
    job.terminal = options.ShowProgress();
    const zvapp::CopyReport report = zvapp::RunCopy(job);
    // The summary goes to standard output even under -q, apart from the progress on standard
    // error.
    zvapp::PrintSummary(std::cout, report, job.verifyOnly ? "compared" : "copied");
    return report.Ok() ? 0 : 1;
}

// ---- sync

struct {
    TargetArguments shared;
    // Stored negated to match the flag, so verification is on by default; Sync turns it round when
    // it fills the job.
    bool noVerify = false;
    int overlap = 60;
} syncArgs;

void DeclareSync(CLI::App& app) {
    DeclareTarget(app, syncArgs.shared);
    app.add_flag("--no-verify", syncArgs.noVerify,
                 "do not compare each table's row count and content sum afterwards (a source that changes meanwhile "
                 "would not compare equal)");
    // 0 replays nothing before the mark, and the upper limit of 86400 seconds is one day.
    app.add_option("--overlap", syncArgs.overlap,
                   "seconds before the last sync's mark from which entries are replayed again (60)")
        ->check(CLI::Range(0, 86400));
}

// Follows the same steps and exit codes as Copy: 2 when the target is refused, 1 when the report
// is not Ok, otherwise 0.
int Sync(zvapp::Options& options) {
    const auto target = Target(syncArgs.shared, options, "sync");
    if (!target) return 2;
    zvapp::SyncJob job(options.settings, *target);
    job.selection = SelectionOf(syncArgs.shared);
    job.verify = !syncArgs.noVerify;
    job.overlapSeconds = syncArgs.overlap;
    job.progress = options.quiet ? nullptr : &std::cerr;
    job.terminal = options.ShowProgress();
    const zvapp::CopyReport report = zvapp::RunSync(job);
    zvapp::PrintSummary(std::cout, report, "synchronised");
    return report.Ok() ? 0 : 1;
}

// DeclareCopy fills copyArgs during parsing and Copy reads it afterwards; that shared object is
// the only link between the two functions.
const zvapp::RegisterCommand kCopy{
    {"copy",
     "copy tables (all, or those named) with their structure and rows to a target database, created when missing; "
     "verify each by the row count and content sum both servers compute; a rerun skips what was copied",
     zvapp::kConnects, &DeclareCopy, &Copy,
     "The source is the usual connection; the target takes the same settings unless --target-* options (or "
     "--target-settings FILE) say otherwise. Example: zvmssql copy -S myserver -U me -d Sales --target-database "
     "SalesCopy --jobs 4. Exit code 1 when a table failed or did not compare equal."}};

const zvapp::RegisterCommand kSync{
    {"sync",
     "bring a copied database up to date from the changes the source's change tracking recorded (zvmssql track "
     "install) since the last sync; one transaction per table",
     zvapp::kConnects, &DeclareSync, &Sync,
     "Example: zvmssql sync -S myserver -U me -d Sales --target-database SalesCopy. Exit code 1 when a table failed "
     "or did not compare equal afterwards."}};

}  // namespace
