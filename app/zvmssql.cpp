// zvmssql: a command-line tool on the library; parses the command line with CLI11 and runs one command.

#include <CLI/CLI.hpp>

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/ZVAppCommand.h"
#include "app/ZVAppSettings.h"
#include "frame/ZVString.h"
#include "zvCoreMSSQLAzure.h"

namespace {

// The width help text is wrapped to: the terminal's, else $COLUMNS, else 80.
std::size_t TerminalWidth() {
    // A terminal narrower than 40 columns, or output that goes to a pipe or file, falls through to
    // the next source. The lower bound of 40 matters to WrappingFormatter, which subtracts its
    // 30-column name area from this unsigned width.
    winsize w{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col >= 40) return w.ws_col;
    if (const char* columns = std::getenv("COLUMNS")) {
        // Text that is not a number gives 0 here and so ends at the default, as does a value
        // outside 40 to 1000.
        const long n = std::strtol(columns, nullptr, 10);
        if (n >= 40 && n <= 1000) return static_cast<std::size_t>(n);
    }
    return 80;
}

// Word-wraps one paragraph (no line breaks) to `width` characters a line;
// each line after the first starts with `indent` blanks.
std::string WrapParagraph(const std::string& text, std::size_t width, std::size_t indent) {
    std::string out, line;
    // Moves the finished line to the result. An empty `out` marks the first line, which gets
    // neither a break nor an indent before it.
    auto flush = [&] {
        if (!out.empty()) out += "\n" + std::string(indent, ' ');
        out += line;
        line.clear();
    };
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = text.find(' ', start);
        const std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        start = space == std::string::npos ? text.size() : space + 1;
        // Two blanks in a row give an empty word, so runs of blanks shrink to one.
        if (word.empty()) continue;
        // The 1 is the blank that would join the word. With width 7, "aaa bbb ccc" puts "aaa bbb"
        // on one line (3 + 1 + 3 is not above 7) and "ccc" on the next. A word longer than the
        // width is never split; it gets a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > width) flush();
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty() || out.empty()) flush();
    return out;
}

// Word-wraps `text`, keeping its own line breaks (between paragraphs).
std::string Wrap(const std::string& text, std::size_t width, std::size_t indent) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        // Each paragraph is wrapped alone and its break put back, so an empty line between two
        // paragraphs survives as an empty line.
        const std::size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        out += paragraph.empty() ? std::string() : WrapParagraph(paragraph, width, indent);
        if (end == std::string::npos) return out;
        out += "\n";
        start = end + 1;
    }
}

// CLI11's help with descriptions wrapped to the terminal.
class WrappingFormatter : public CLI::Formatter {
public:
    WrappingFormatter() : m_width(TerminalWidth()) { column_width(m_column); }
    std::string make_option_desc(const CLI::Option* opt) const override {
        // Descriptions share the line with the name column, so only the rest of the width is
        // theirs: 50 characters on an 80-column terminal.
        return Wrap(opt->get_description(), m_width - m_column, 0);
    }
    std::string make_description(const CLI::App* app) const override {
        const std::string d = app->get_description();
        return d.empty() ? std::string() : Wrap(d, m_width, 0) + "\n";
    }
    std::string make_footer(const CLI::App* app) const override {
        const std::string f = app->get_footer();
        return f.empty() ? std::string() : Wrap(f, m_width, 0) + "\n";
    }
    std::string make_subcommand(const CLI::App* sub) const override {
        std::string name = "  " + sub->get_name();
        // A short name is padded with blanks to column 30. One that fills the column or runs past
        // it keeps its own line, and the description starts at column 30 of the next.
        if (name.size() < m_column) name.resize(m_column, ' ');
        else name += "\n" + std::string(m_column, ' ');
        // The wrapped lines of the description start below it.
        std::string description = Wrap(sub->get_description(), m_width - m_column, 0);
        // The blanks go in after the break just found, and the search resumes behind that break,
        // so each break is indented once.
        for (std::size_t at = description.find('\n'); at != std::string::npos; at = description.find('\n', at + 1))
            description.insert(at + 1, std::string(m_column, ' '));
        return name + description + "\n";
    }

private:
    std::size_t m_width;
    std::size_t m_column = 30;
};

// The argument after the password's value, when `extra` is that argument:
// it is then most likely the rest of a password with blanks, never echoed.
bool FollowsPassword(const std::vector<std::string>& args, const std::string& extra) {
    // Looks at every place where the text occurs, because the parser reports the argument but not
    // its position. For "--password my secret" the leftover "secret" has the option two places
    // before it, which gives true.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != extra) continue;
        if (i >= 2 && (args[i - 2] == "--password" || args[i - 2] == "-P")) return true;
        // Here option and value are one argument, so the leftover comes directly after it. The
        // length test leaves out a bare "-P", whose next argument is the password itself and not
        // something left over.
        if (i >= 1 && (args[i - 1].rfind("--password=", 0) == 0 || (args[i - 1].rfind("-P", 0) == 0 && args[i - 1].size() > 2)))
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The library is started before anything else uses it, and every return from main below is
    // preceded by ZVMSSQLAzureDestroy. A new early return has to keep that pairing.
    ZVMSSQLAzureInit(u"");
    CLI::App app{"zvmssql: work with a SQL Server or SQL Azure database from the command line.", "zvmssql"};
    app.formatter(std::make_shared<WrappingFormatter>());
    app.set_version_flag("--version", "zvmssql " + zv::ToUtf8(ZVMSSQLAzureGetVer()));
    // No command at all is accepted and later answered with the general help. The limit of one
    // also lets "help import" take "import" as the topic and not as a second command.
    app.require_subcommand(0, 1);
    app.footer("Run \"zvmssql COMMAND --help\" for a command's arguments and options. " +
               std::string(zvapp::ConnectionHelpFooter()));

    // One set of variables serves all the subcommands, since at most one of them is chosen per
    // run. The options are bound to them, so they have to live until parsing and the command are
    // done.
    zvapp::Options options;
    zvapp::ConnectionArguments connection;
    std::string helpTopic;
    CLI::App* help = app.add_subcommand("help", "print this text, or the help of a command");
    help->add_option("COMMAND", helpTopic, "the command to describe");
    // Pairs each command with its parser, so that the parser CLI11 reports as chosen leads back to
    // the function to run.
    std::vector<std::pair<const zvapp::Command*, CLI::App*>> commands;
    for (const zvapp::Command* c : zvapp::Commands()) {
        CLI::App* sub = app.add_subcommand(c->name, c->summary);
        if (c->declare) c->declare(*sub);
        zvapp::AddOutputOptions(*sub, options);
        std::string footer = c->footer ? c->footer : "";
        if (c->connects) {
            zvapp::AddConnectionOptions(*sub, connection, std::string(c->name) == "settings");
            footer += (footer.empty() ? "" : "\n\n") + std::string(zvapp::ConnectionHelpFooter());
        }
        if (!footer.empty()) sub->footer(footer);
        commands.emplace_back(c, sub);
    }

    // Without the program's name, so args[0] is the first real argument. FollowsPassword needs the
    // arguments in their original order.
    const std::vector<std::string> args(argv + 1, argv + argc);
    int rc = 0;
    try {
        // The inner block turns the outcomes of parsing into exit codes; the outer one does so for
        // errors while a command runs. Help, version and leftover arguments are all kinds of
        // CLI::ParseError, so their handlers must stay ahead of the general one.
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp& e) {
            ZVMSSQLAzureDestroy();
            return app.exit(e);
        } catch (const CLI::CallForAllHelp& e) {
            ZVMSSQLAzureDestroy();
            return app.exit(e);
        } catch (const CLI::CallForVersion& e) {
            ZVMSSQLAzureDestroy();
            return app.exit(e);
        } catch (const CLI::ExtrasError& e) {
            // Name the first unexpected argument, unless it may be part of a
            // password.
            std::string extra;
            // Goes from the program down through the chosen subcommand and stops at the first
            // level that has leftovers.
            for (const CLI::App* a = &app; a && extra.empty();) {
                const auto rest = a->remaining();
                if (!rest.empty()) extra = rest.front();
                const auto subs = a->get_subcommands();
                a = subs.empty() ? nullptr : subs.front();
            }
            if (app.get_subcommands().empty())
                std::cerr << "zvmssql: unknown command " << extra << "\n";
            else if (!extra.empty() && FollowsPassword(args, extra))
                std::cerr << "zvmssql: unexpected argument after the password (quote a password that contains "
                             "blanks)\n";
            else
                std::cerr << "zvmssql: unexpected argument: " << extra << "\n";
            std::cerr << "(see zvmssql " << (app.get_subcommands().empty() ? "" : app.get_subcommands().front()->get_name() + " ")
                      << "--help)" << std::endl;
            ZVMSSQLAzureDestroy();
            return 2;
        } catch (const CLI::ParseError& e) {
            const auto subs = app.get_subcommands();
            std::cerr << "zvmssql: " << e.what() << "\n(see zvmssql " << (subs.empty() ? "" : subs.front()->get_name() + " ")
                      << "--help)" << std::endl;
            ZVMSSQLAzureDestroy();
            return 2;
        }

        const auto chosen = app.get_subcommands();
        // Only a successful parse gets here. A run without a command prints the same text as
        // "help" without a topic and also returns 0.
        if (chosen.empty() || chosen.front() == help) {
            // App::help would give the help of the chosen subcommand, "help".
            const std::string all = app.get_formatter()->make_help(&app, "zvmssql", CLI::AppFormatMode::Normal);
            if (helpTopic.empty()) {
                std::cout << all;
            } else if (const zvapp::Command* c = zvapp::FindCommand(helpTopic)) {
                // Commands are matched by address, which relies on FindCommand and Commands
                // handing out the same objects.
                for (const auto& [command, sub] : commands)
                    if (command == c) std::cout << sub->help("zvmssql");
            } else {
                std::cerr << "zvmssql: unknown command " << helpTopic << "\n" << all;
                rc = 2;
            }
        } else {
            for (const auto& [command, sub] : commands) {
                if (sub != chosen.front()) continue;
                std::string error;
                // Settings are resolved only for commands that connect; the others go straight to
                // run. A failure here counts as a usage error and returns 2, like a bad command
                // line, while an exception from the command returns 1.
                if (command->connects && !zvapp::ResolveSettings(*sub, connection, true, options, error)) {
                    std::cerr << "zvmssql: " << error << "\n(see zvmssql " << command->name << " --help)" << std::endl;
                    rc = 2;
                } else {
                    rc = command->run(options);
                }
            }
        }
    } catch (CZVException& e) {
        zvapp::ReportError(e);
        rc = 1;
    } catch (const std::exception& e) {
        std::cerr << "zvmssql: error: " << e.what() << std::endl;
        rc = 1;
    }
    // Also reached after a caught exception, so errors are reported while the library is still up.
    ZVMSSQLAzureDestroy();
    return rc;
}
