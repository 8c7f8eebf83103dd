// The registry of zvmssql's commands and what they share: opening the connection and reporting a failure.
#include "app/ZVAppCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>

#include "app/ZVOutputFile.h"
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

// The first record that is not informational (FreeTDS adds 01000 notes to
// a failed login), or null.
const ZVDiagnosticRecord* MainRecord(const ZVDiagnosticRecords& records) {
    for (const auto& r : records)
        if (r.sqlState.rfind(u"01", 0) != 0) return &r;
    return nullptr;
}
const ZVDiagnosticRecord* MainRecord(CZVException& error) {
    auto* e = dynamic_cast<CZVMSSQLAzureException*>(&error);
    return e ? MainRecord(e->GetDiagnostics()) : nullptr;
}

std::string NumberAndState(const ZVDiagnosticRecord& r) {
    std::string text = " (";
    if (r.nativeError) text += "server error " + std::to_string(r.nativeError) + ", ";
    return text + "SQLSTATE " + zv::ToUtf8(r.sqlState) + ")";
}

// The driver's "[FreeTDS][SQL Server]" prefixes say nothing to a user.
std::u16string WithoutDriverPrefixes(std::u16string text) {
    while (!text.empty() && text.front() == u'[') {
        const auto close = text.find(u']');
        if (close == std::u16string::npos) break;
        text.erase(0, close + 1);
    }
    return zv::Trim(text);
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
    if (options.verbose)
        std::cerr << "zvmssql: connecting: " << zv::ToUtf8(MaskedConnectionString(target)) << std::endl;
    connection.Create(&target);
    // Statements run without the driver's time-out; TimeLimit keeps -t.
    connection.GetMSSQL().SetCommandTimeout(0);
}

TimeLimit::TimeLimit(const Options& options, ZVAdoConnection connection)
    : m_seconds(options.commandTimeout), m_connection(std::move(connection)) {
    if (m_seconds <= 0) return;
    m_thread = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_wake.wait_for(lock, std::chrono::seconds(m_seconds), [this] { return m_done; })) return;
        m_ranOut = true;
        m_connection.Cancel();
        if (m_wake.wait_for(lock, std::chrono::seconds(1), [this] { return m_done; })) return;
        std::cout.flush();
        std::cerr << "zvmssql: error: " << Reason()
                  << " and the server did not confirm the cancel; the connection is given up" << std::endl;
        RemoveTemporaryFiles();  // the file an export was writing is not put in place
        std::_Exit(1);
    });
}

TimeLimit::~TimeLimit() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::string TimeLimit::Reason() const {
    return "the query time-out of " + std::to_string(m_seconds) + (m_seconds == 1 ? " second" : " seconds") + " ran out";
}

bool SplitTableArgument(const std::string& text, std::u16string& schema, std::u16string& name) {
    std::vector<std::u16string> parts;
    if (!zv::SplitMultipartName(zv::FromUtf8(text), parts) || parts.size() > 2) return false;
    name = parts.back();
    if (parts.size() == 2) schema = parts.front();
    return true;
}

bool TableArgument(const Options& options, const std::string& text, std::u16string& schema, std::u16string& name) {
    schema = options.settings.GetSchema();
    if (!SplitTableArgument(text, schema, name)) {
        std::cerr << "zvmssql: \"" << text << "\" is not a table name (name, schema.name or [schema].[name])"
                  << std::endl;
        return false;
    }
    schema = zv::EffectiveSchema(schema);
    return true;
}

std::string ErrorLine(CZVException& error) {
    std::u16string text = error.GetErrMessage();
    const ZVDiagnosticRecord* main = MainRecord(error);
    // The exception's text is the driver's description, perhaps after the
    // operation's own prefix and before a hint line; one line of it here.
    const auto newline = text.find(u'\n');
    std::u16string first = newline == std::u16string::npos ? text : text.substr(0, newline);
    if (main && !main->message.empty()) {
        const std::u16string message = WithoutDriverPrefixes(main->message);
        const auto colon = first.find(u": ");
        // Keep the operation's prefix ("Cannot open the database [x]: ...").
        const bool prefixed = colon != std::u16string::npos && first.find(u'[') > colon && !first.starts_with(message);
        first = prefixed ? first.substr(0, colon + 2) + message : message;
    }
    first = WithoutDriverPrefixes(first);
    std::string line = zv::ToUtf8(first);
    if (main) {
        line += NumberAndState(*main);
    } else if (error.GetErrNumber() != -48) {
        line += " (error " + std::to_string(error.GetErrNumber()) + ")";
    }
    return line;
}

std::string MessageText(const ZVDiagnosticRecord& record) { return zv::ToUtf8(WithoutDriverPrefixes(record.message)); }

std::string DiagnosticLine(const ZVDiagnosticRecords& records) {
    const ZVDiagnosticRecord* main = MainRecord(records);
    if (!main) return "the statement failed without a message";
    return zv::ToUtf8(WithoutDriverPrefixes(main->message)) + NumberAndState(*main);
}

std::string FailureCause(CZVException& error) {
    auto* e = dynamic_cast<CZVMSSQLAzureException*>(&error);
    if (!e) return {};
    if (e->HasSqlState(u"HYT00") || e->HasSqlState(u"HYT01")) return "the command time-out ran out";
    if (IsConnectionLost(error)) return "the connection to the server was lost";
    return {};
}

bool IsConnectionLost(CZVException& error) {
    auto* e = dynamic_cast<CZVMSSQLAzureException*>(&error);
    // 08S01: communication link failure; 08003: the connection is closed.
    // FreeTDS reports a socket closed while rows arrive only as its own
    // messages 20017 (unexpected EOF), 20004 (read failed) and 20006 (write
    // failed), with SQLSTATE 01000.
    return e && (e->HasSqlState(u"08") || e->HasNativeError(20017) || e->HasNativeError(20004) ||
                 e->HasNativeError(20006) ||
                 e->GetErrMessage().find(u"The connection to the server was lost") != std::u16string::npos);
}

void ReportError(CZVException& error) {
    std::cerr << "zvmssql: error: " << ErrorLine(error) << std::endl;
    // The lines after the first one of the text are further driver records
    // (they repeat the failure in other words: "[SQLSTATE ...]") or the
    // library's hints (what to do about a refused certificate, an unknown
    // host, a closed port), each on a line of its own.
    const std::u16string text = error.GetErrMessage();
    std::size_t start = text.find(u'\n');
    while (start != std::u16string::npos) {
        const std::size_t end = text.find(u'\n', start + 1);
        const std::u16string line = zv::Trim(text.substr(start + 1, end == std::u16string::npos ? end : end - start - 1));
        start = end;
        if (line.empty() || line.find(u"[SQLSTATE ") != std::u16string::npos) continue;
        std::cerr << "zvmssql: hint: " << zv::ToUtf8(line) << std::endl;
    }
}

}  // namespace zvapp
