// The registry of zvmssql's commands and what they share: opening the
// connection and reporting a failure.
#include "app/ZVAppCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <map>

#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zvapp {

namespace {
std::map<std::string, Command>& Registry() {
    static std::map<std::string, Command> commands;
    return commands;
}
}  // namespace

RegisterCommand::RegisterCommand(Command command) {
    const std::string name = command.name;
    Registry().insert_or_assign(name, std::move(command));
}

std::vector<const Command*> Commands() {
    std::vector<const Command*> out;
    for (const auto& [name, command] : Registry()) out.push_back(&command);
    return out;
}

const Command* FindCommand(const std::string& name) {
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : &it->second;
}

void OpenConnection(Options& options, CZVMSSQLAzureDatabaseConnection& connection) {
    CZVMSSQLAzureDatabaseConnectionInfo target(options.settings);
    connection.Create(&target);
}

bool SplitTableArgument(const std::string& text, std::u16string& schema, std::u16string& name) {
    std::vector<std::u16string> parts;
    if (!zv::SplitMultipartName(zv::FromUtf8(text), parts) || parts.size() > 2) return false;
    name = parts.back();
    if (parts.size() == 2) schema = parts.front();
    return true;
}

bool TableArgument(const Options& options, std::u16string& schema, std::u16string& name) {
    schema = options.settings.GetSchema();
    if (options.positional.empty() || !SplitTableArgument(options.positional[0], schema, name)) {
        std::cerr << "zvmssql: \"" << (options.positional.empty() ? "" : options.positional[0])
                  << "\" is not a table name (name, schema.name or [schema].[name])" << std::endl;
        return false;
    }
    schema = zv::EffectiveSchema(schema);
    return true;
}

bool RowCountOption(const Options& options, const std::string& name, long fallback, long most, long& value) {
    value = fallback;
    const std::string text = options.Value(name);
    if (text.empty()) return true;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < 1 || value > most) {
        std::cerr << "zvmssql: --" << name << " needs a number of rows from 1 to " << most << std::endl;
        return false;
    }
    return true;
}

void ReportError(CZVException& error) {
    std::cerr << "zvmssql: error " << error.GetErrNumber() << " (code " << error.GetErrCode()
              << "): " << zv::ToUtf8(error.GetErrMessage()) << std::endl;
    if (auto* e = dynamic_cast<CZVMSSQLAzureException*>(&error)) {
        for (const auto& r : e->GetDiagnostics()) {
            if (r.sqlState.rfind(u"01", 0) == 0) continue;  // informational
            std::cerr << "  SQLSTATE " << zv::ToUtf8(r.sqlState) << ", server error " << r.nativeError;
            if (!r.procedure.empty()) std::cerr << ", in " << zv::ToUtf8(r.procedure);
            if (r.line) std::cerr << " line " << r.line;
            std::cerr << std::endl;
        }
    }
}

}  // namespace zvapp
