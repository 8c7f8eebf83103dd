// zvmssql track: installs, drops and shows the change tracking of tables.

#include <iostream>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "structure/ZVTracking.h"

namespace {

const char* StateName(int state) {
    switch (state) {
    case 1: return "insert";
    case 2: return "update";
    case 3: return "delete";
    default: return "?";
    }
}

struct {
    std::string action;
    std::vector<std::string> tables;
    std::string since;
} args;

void Declare(CLI::App& app) {
    app.add_option("ACTION", args.action, "install, drop or show")
        ->required()
        ->check(CLI::IsMember({"install", "drop", "show"}));
    app.add_option("TABLE", args.tables, "tables: name, schema.name or [schema].[name]");
    app.add_option("--since", args.since, "show: only the entries recorded since this time");
}

int Track(zvapp::Options& options) {
    const std::string action = args.action;
    std::vector<std::u16string> tables;
    for (const std::string& t : args.tables) tables.push_back(zv::FromUtf8(t));
    if (action != "show" && tables.empty()) {
        std::cerr << "zvmssql: track " << action << " needs at least one TABLE" << std::endl;
        return 2;
    }
    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    int failed = 0;
    if (action == "show") {
        const auto entries = zv::ReadHistory(connection, zv::FromUtf8(args.since), tables);
        for (const zv::HistoryEntry& e : entries) {
            std::cout << zv::ToUtf8(e.timemark) << "\t" << StateName(e.state) << "\t" << zv::ToUtf8(e.table) << "\t"
                      << zv::ToUtf8(e.key);
            if (e.oldKey != e.key) std::cout << "\t(was " << zv::ToUtf8(e.oldKey) << ")";
            std::cout << "\n";
        }
        std::cout << entries.size() << " entries" << std::endl;
        return 0;
    }
    if (action == "install" && zv::EnsureHistoryStore(connection)) std::cout << "created the history store\n";
    // One table that cannot be tracked does not keep the others untracked.
    for (const std::u16string& table : tables) {
        try {
            if (action == "install") {
                zv::InstallTracking(connection, table);
                std::cout << "tracking " << zv::ToUtf8(table) << "\n";
            } else {
                zv::RemoveTracking(connection, table);
                std::cout << "no longer tracking " << zv::ToUtf8(table) << "\n";
            }
        } catch (CZVMSSQLAzureException& e) {
            zvapp::ReportError(e);
            failed = 1;
        }
    }
    std::cout.flush();
    return failed;
}

const zvapp::RegisterCommand kTrack{{"track",
                                     "install or drop the change-tracking triggers of tables (install creates the "
                                     "history store when missing), or print the history entries recorded since a "
                                     "time",
                                     zvapp::kConnects, &Declare, &Track}};

}  // namespace
