#include "frame/ZVModule.h"

#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

#include "ado/ZVOdbcProvider.h"
#include "frame/ZVString.h"

#ifndef ZV_VERSION
#define ZV_VERSION "1.0.0"
#endif

namespace {

// The library's own message table.
const std::map<unsigned int, std::u16string>& BuiltInMessages() {
    static const std::map<unsigned int, std::u16string> table = {
        {101, u"zvCoreMSSQLAzure " ZV_VERSION},
        {102, u"Error %d: %s"},
        {103, u"Error: %s"},
        {104, u"-- MSSQL Azure database --\r\nHost: %s\r\nPort: %d\r\nUser: %s\r\nPassword: %s\r\nDatabase: %s\r\nCharSet: %s"},
        {105, u"swf"},
        {110, u"Memory allocation error."},
        {111, u"Unknown error."},
        {120, u"MSSQL Azure structure initialisation failed."},
        {121, u"MSSQL Azure character set initialisation failed."},
        {122, u"MSSQL Azure server version is incorrect! "},
        {130, u"Wrong database type"},
        {131, u"Can't create table: no fields defined"},
        {132, u"Can't drop foreign key: wrong MSSQL Azure server version. "},
        {200, u"Yes"},
        {201, u"No"},
    };
    return table;
}

// The name by which the library's own file is known; opening it serves the
// built-in table.
constexpr char16_t kOwnModule[] = u"zvCoreMSSQLAzure.dll";
constexpr char16_t kCatalogueName[] = u"ZVCoreMSSQLAzure_Res.cat";

struct ModuleState {
    std::u16string path = kOwnModule;
    // The open message module: null when none is open.
    std::optional<std::map<unsigned int, std::u16string>> messages;
    ZVMessageBoxHandler boxHandler;
};

ModuleState& State() {
    static ModuleState state;
    return state;
}

std::u16string Unescape(std::string_view utf8) {
    std::string raw;
    raw.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\\' && i + 1 < utf8.size()) {
            const char e = utf8[++i];
            raw += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        } else {
            raw += utf8[i];
        }
    }
    return zv::FromUtf8(raw);
}

// Reads a message catalogue: UTF-8 lines "<id> <text>", '#' starts a comment
// line, blank lines are skipped; in the text \n \r \t \\ are escapes. A line
// that does not start with a number makes the catalogue unusable.
std::optional<std::map<unsigned int, std::u16string>> ReadCatalogue(const std::u16string& path) {
    std::ifstream in(zv::ToUtf8(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::map<unsigned int, std::u16string> table;
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        first = false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t pos = 0;
        unsigned long id = 0;
        while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
            id = id * 10 + static_cast<unsigned long>(line[pos++] - '0');
            if (id > 0xFFFFu) return std::nullopt;  // before it can wrap round
        }
        if (pos == 0) return std::nullopt;
        if (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') return std::nullopt;
        if (pos < line.size()) ++pos;
        table[static_cast<unsigned int>(id)] = Unescape(std::string_view(line).substr(pos));
    }
    return table;
}

void DefaultMessageBox(HWND, const std::u16string& caption, const std::u16string& text, ZVMessageBoxIcon) {
    std::string line = zv::ToUtf8(caption) + ": " + zv::ToUtf8(text);
    for (auto& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    std::cerr << line << std::endl;
}

}  // namespace

int ZVMSSQLAzureInit(std::u16string folder) {
    zv::InstallFreeTdsConfiguration();  // FREETDSCONF once, before the host has threads (docs/ODBC.md)
    ModuleState& state = State();
    if (!folder.empty()) state.path = folder + u"/" + kCatalogueName;
    state.messages.reset();
    if (state.path == kOwnModule) state.messages = BuiltInMessages();
    else state.messages = ReadCatalogue(state.path);
    return state.messages ? 1 : 0;
}

void ZVMSSQLAzureDestroy() { State().messages.reset(); }

std::u16string ZVMSSQLAzureGetVer() { return u"" ZV_VERSION; }

void ZVMSSQLAzureSetMessageBoxHandler(ZVMessageBoxHandler handler) { State().boxHandler = std::move(handler); }

namespace zv {

std::u16string LoadMessageText(unsigned int id) {
    const auto& messages = State().messages;
    if (!messages) return {};
    auto it = messages->find(id);
    return it == messages->end() ? std::u16string() : it->second;
}

void ShowMessageBox(HWND owner, const std::u16string& caption, const std::u16string& text, ZVMessageBoxIcon icon) {
    const auto& handler = State().boxHandler;
    if (handler) handler(owner, caption, text, icon);
    else DefaultMessageBox(owner, caption, text, icon);
}

std::u16string MessageModulePath() { return State().path; }

}  // namespace zv
