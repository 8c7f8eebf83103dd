// zvmssql: a small command-line tool on the library (see "zvmssql help").

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "app/ZVAppSettings.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

// The stream is a parameter because requested help goes to standard output, but help after an
// unknown command goes to standard error.
void PrintHelp(std::ostream& out) {
    out << "usage: zvmssql COMMAND [ARGUMENTS] [OPTIONS]\n\nCommands:\n";
    for (const zvapp::Command* c : zvapp::Commands()) {
        std::string usage = c->usage;
        out << "  " << usage;
        // Summaries start at column 32: two spaces plus a field of 30. A usage of 17 characters
        // gets 13 spaces; one of 30 or more puts its summary on the next line, indented by 32.
        if (usage.size() < 30) out << std::string(30 - usage.size(), ' ');
        else out << "\n" << std::string(32, ' ');
        out << c->summary << "\n";
    }
    out << "  help                          print this text\n\n" << zvapp::OptionsHelpText();
}

// Checks the arguments against the command's own limits before running it, so handlers can index
// the required positional arguments without testing.
int Run(const zvapp::Command& command, const std::vector<std::string>& args) {
    zvapp::Options options;
    std::string error;
    if (!zvapp::ParseOptions(args, options, error, command.valueOptions, command.switches)) {
        std::cerr << "zvmssql: " << error << "\n(see zvmssql help)" << std::endl;
        return 2;
    }
    // Signed, because maxPositional can be negative, meaning no limit.
    const int given = static_cast<int>(options.positional.size());
    if (command.maxPositional >= 0 && given > command.maxPositional) {
        // The index equals the limit, which is the first surplus argument: with a limit of 1 and
        // three given, positional[1] is named.
        std::cerr << "zvmssql: unexpected argument: " << options.positional[command.maxPositional]
                  << "\nusage: zvmssql " << command.usage << std::endl;
        return 2;
    }
    if (given < command.minPositional) {
        std::cerr << "zvmssql: missing argument\nusage: zvmssql " << command.usage << std::endl;
        return 2;
    }
    return command.run(options);
}

}  // namespace

int main(int argc, char** argv) {
    ZVMSSQLAzureInit(u"");
    const std::string name = argc > 1 ? argv[1] : "help";
    // Skips the program name and the command, so "zvmssql query X" leaves just X. Without a
    // command the range is empty.
    const std::vector<std::string> args(argv + (argc > 1 ? 2 : 1), argv + argc);
    int rc = 0;
    try {
        if (name == "help" || name == "--help" || name == "-h") {
            PrintHelp(std::cout);
        } else if (const zvapp::Command* command = zvapp::FindCommand(name)) {
            rc = Run(*command, args);
        } else {
            std::cerr << "zvmssql: unknown command " << name << "\n";
            PrintHelp(std::cerr);
            rc = 2;
        }
    } catch (CZVException& e) {
        // The handlers set rc instead of returning, so that ZVMSSQLAzureDestroy below still runs
        // after an error.
        zvapp::ReportError(e);
        rc = 1;
    } catch (const std::exception& e) {
        std::cerr << "zvmssql: " << e.what() << std::endl;
        rc = 1;
    }
    ZVMSSQLAzureDestroy();
    return rc;
}
