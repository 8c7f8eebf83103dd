// zvmssql track: installs, drops and shows the change tracking of tables.

#include <iostream>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "structure/ZVTracking.h"

namespace {

// An unknown state prints as a question mark, so one odd entry does not stop the listing.
const char* StateName(int state) {
    switch (state) {
    case 1: return "insert";
    case 2: return "update";
    case 3: return "delete";
    default: return "?";
    }
}

// Returns 2 for wrong usage, 1 when at least one table failed and 0 otherwise. The arguments are
// checked before connecting, so a mistyped action never reaches the server.
int Track(zvapp::Options& options) {
    const std::string action = options.positional[0];
    std::vector<std::u16string> tables;
    // Starts at 1 because position 0 holds the action.
    for (std::size_t i = 1; i < options.positional.size(); ++i) tables.push_back(zv::FromUtf8(options.positional[i]));
    if (action != "install" && action != "drop" && action != "show") {
        std::cerr << "zvmssql: track needs install, drop or show, not \"" << action << "\"" << std::endl;
        return 2;
    }
    // Only show may go without tables; install and drop would have nothing to work on.
    if (action != "show" && tables.empty()) {
        std::cerr << "zvmssql: track " << action << " needs at least one TABLE" << std::endl;
        return 2;
    }
    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    int failed = 0;
    if (action == "show") {
        const auto entries = zv::ReadHistory(connection, zv::FromUtf8(options.Value("since")), tables);
        for (const zv::HistoryEntry& e : entries) {
            std::cout << zv::ToUtf8(e.timemark) << "\t" << StateName(e.state) << "\t" << zv::ToUtf8(e.table) << "\t"
                      << zv::ToUtf8(e.key);
            // The former key is added only where it differs: a key changed from 5 to 7 prints 7
            // followed by (was 5).
            if (e.oldKey != e.key) std::cout << "\t(was " << zv::ToUtf8(e.oldKey) << ")";
            std::cout << "\n";
        }
        std::cout << entries.size() << " entries" << std::endl;
        return 0;
    }
    // The action is tested first, so drop never creates the store. This runs once, ahead of the
    // tables, and outside their try block: if it fails, the command ends before any trigger is
    // installed.
    if (action == "install" && zv::EnsureHistoryStore(connection)) std::cout << "created the history store\n";
    // One table that cannot be tracked does not keep the others untracked.
    for (const std::u16string& table : tables) {
        // The try block is inside the loop so that a library error costs only its own table. Of
        // three tables where the second fails, the first and third are still handled and the exit
        // code is 1.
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

// The minimum of 1 covers the action; the maximum of -1 makes Run skip its upper limit, so any
// number of tables can follow.
const zvapp::RegisterCommand kTrack{{"track", "track install|drop TABLE... | track show [TABLE...] [--since TIME]",
                                     "install or drop the change-tracking triggers of tables (install creates the "
                                     "history store when missing), or print the history entries recorded since a "
                                     "time",
                                     {"since"}, {}, true, &Track, 1, -1}};

}  // namespace
