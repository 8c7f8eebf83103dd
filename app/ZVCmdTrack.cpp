// zvmssql track: installs, drops and shows the change tracking of tables, each in its own schema.

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/ZVChangeTracking.h"
#include "structure/ZVTracking.h"

namespace {

// Declare binds these fields to the parser. The command pointer is kept as well, because the table
// names are not bound to a field and have to be fetched from CLI11 after parsing.
struct {
    std::string action;
    std::vector<std::string> tables;
    std::string since;
    const CLI::App* command = nullptr;
} args;

void Declare(CLI::App& app) {
    app.add_option("ACTION", args.action, "install, drop or show")
        ->required()
        ->check(CLI::IsMember({"install", "drop", "show"}));
    // The tables are the arguments CLI11 leaves over: as a vector option it
    // would read "[sales].[orders]" as a bracketed list of values and strip
    // its outer brackets.
    app.allow_extras();
    // Declare runs before the arguments are parsed, so Track asks this object for the leftovers
    // later. It must still exist then.
    args.command = &app;
    app.add_option("--since", args.since, "show: only the entries recorded since this time (YYYY-MM-DD [HH:MM:SS])");
}

// Turns the state number of a history entry into a word; an unknown number prints as "?" and does
// not stop the listing.
const char* StateName(int state) {
    switch (state) {
    case 1: return "insert";
    case 2: return "update";
    case 3: return "delete";
    default: return "?";
    }
}

// The schemas that hold a history store; without --schema "track show"
// reads them all.
std::vector<std::u16string> StoreSchemas(CZVMSSQLAzureDatabaseConnection& connection) {
    // The statement sorts by schema, so the entries come out schema by schema in the same order
    // from run to run.
    std::vector<std::u16string> out;
    CZVMSSQLAzureRecordsetQuery query;
    query.Create(&connection,
                 u"SELECT TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_NAME = " +
                     zv::TextLiteral(zv::kHistoryStoreName, true) + u" ORDER BY TABLE_SCHEMA",
                 CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    for (; !query.GetEOF(); query.MoveNext()) out.push_back(query.GetFieldValue(0)->GetStringValue());
    return out;
}

// Prints the entries one schema at a time. Tables named by the caller both limit which schemas are
// read and, within a schema, which tables. With stores in dbo and sales and the argument
// sales.orders, dbo is passed over and sales is read with the one name orders.
int Show(zvapp::Options& options, CZVMSSQLAzureDatabaseConnection& connection,
         CZVMSSQLAzureDatabaseConnectionInfo& settings, const std::vector<std::pair<std::u16string, std::u16string>>& tables) {
    std::vector<std::u16string> schemas;
    if (options.given.count("schema")) schemas.push_back(settings.GetSchema());
    else schemas = StoreSchemas(connection);
    std::size_t count = 0;
    for (const std::u16string& schema : schemas) {
        std::vector<std::u16string> names;
        // Without table arguments each schema is wanted and names stays empty.
        bool wanted = tables.empty();
        for (const auto& [s, n] : tables)
            if (zv::EqualsNoCase(s, schema)) {
                names.push_back(n);
                wanted = true;
            }
        if (!wanted) continue;
        // ReadHistory gets the connection but no schema, so the schema has to be set in the
        // connection's settings first.
        settings.SetSchema(schema);
        for (const zv::HistoryEntry& e : zv::ReadHistory(connection, zv::FromUtf8(args.since), names)) {
            // The table is prefixed with its schema when several are read, since the same table
            // name may occur in more than one.
            std::cout << zv::ToUtf8(e.timemark) << "\t" << StateName(e.state) << "\t"
                      << (schemas.size() > 1 ? zv::ToUtf8(schema) + "." : "") << zv::ToUtf8(e.table) << "\t"
                      << zv::ToUtf8(e.key);
            // An entry whose key was changed also shows the former key, so a row can be followed
            // across the change.
            if (e.oldKey != e.key) std::cout << "\t(was " << zv::ToUtf8(e.oldKey) << ")";
            std::cout << "\n";
            ++count;
        }
    }
    std::cout << count << " entries" << std::endl;
    return 0;
}

int Track(zvapp::Options& options) {
    const std::string action = args.action;
    // allow_extras lets unknown options through along with the tables, so a mistyped option is
    // refused here and not taken for a table name. A lone "-" has length 1 and passes on.
    for (const std::string& extra : args.command->remaining()) {
        if (extra.size() > 1 && extra[0] == '-') {
            std::cerr << "zvmssql: unexpected argument: " << extra << "\n(see zvmssql track --help)" << std::endl;
            return 2;
        }
        args.tables.push_back(extra);
    }
    if (action != "show" && args.tables.empty()) {
        std::cerr << "zvmssql: track " << action << " needs at least one TABLE" << std::endl;
        return 2;
    }
    // Each table in its own schema, as export and import read them.
    std::vector<std::pair<std::u16string, std::u16string>> tables;
    // The names are parsed before a connection is opened; one bad name ends the command with
    // nothing installed or dropped.
    for (const std::string& text : args.tables) {
        std::u16string schema, name;
        if (!zvapp::TableArgument(options, text, schema, name)) return 2;
        tables.emplace_back(schema, name);
    }
    CZVMSSQLAzureDatabaseConnection connection;
    zvapp::OpenConnection(options, connection);
    // Points at the connection's own settings: a schema set through it applies to later calls on
    // this connection.
    auto* settings = static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo());
    if (action == "show") return Show(options, connection, *settings, tables);

    // Becomes the exit code: 1 as soon as one table failed, although the loop goes on.
    int failed = 0;
    // One table that cannot be tracked does not keep the others untracked.
    for (const auto& [schema, name] : tables) {
        const std::string qualified = zv::ToUtf8(zv::BracketName(schema) + u"." + zv::BracketName(name));
        // The tracking calls below take a table name without a schema and depend on this setting,
        // so it must come before them in each round.
        settings->SetSchema(schema);
        try {
            if (action == "install") {
                // True when the store had to be created, which is then announced. It comes before
                // InstallTracking so that the store is there when the table's tracking is
                // installed.
                if (zv::EnsureHistoryStore(connection))
                    std::cout << "created the history store " << zv::ToUtf8(zv::BracketName(schema)) << "."
                              << zv::ToUtf8(zv::BracketName(zv::kHistoryStoreName)) << "\n";
                zv::InstallTracking(connection, name);
                std::cout << "tracking " << qualified << "\n";
                continue;
            }
            // Dropping the tracking of an untracked table is reported but is no failure; the exit
            // code stays as it was.
            if (!zv::RemoveTracking(connection, name)) {
                std::cout << qualified << " was not tracked\n";
                continue;
            }
            std::cout << "no longer tracking " << qualified << "\n";
        } catch (CZVMSSQLAzureException& e) {
            // Flushes the lines about earlier tables so that they appear before the error.
            std::cout.flush();
            zvapp::ReportError(e);
            failed = 1;
        }
    }
    std::cout.flush();
    return failed;
}

// Constructed during static initialization; it passes Declare and Track on, with the help text for
// the table arguments that CLI11 knows nothing about.
const zvapp::RegisterCommand kTrack{{"track",
                                     "install or drop the change-tracking triggers of tables (install creates the "
                                     "schema's history store when missing), or print the history entries recorded "
                                     "since a time (of every schema's store unless --schema names one)",
                                     zvapp::kConnects, &Declare, &Track,
                                     "TABLE...: the tables after ACTION, each as name, schema.name or "
                                     "[schema].[name] (show: only these tables)."}};

}  // namespace
