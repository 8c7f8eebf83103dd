#pragma once

// Reading OLE DB style connection strings ("Key=Value; Key2=\"Va;lue\"").

#include <string>
#include <utility>
#include <vector>

#include "frame/ZVExport.h"

namespace zv {

struct ConnectionStringEntry {
    std::u16string key;    // trimmed, as written
    std::u16string value;  // trimmed; quotes removed, doubled quotes undone
};

// Parses the string. Keys are separated from values by "=" ("==" inside a
// key is a literal "="); values may be enclosed in double or single quotes
// (the quote doubled inside). Entries without "=" and empty entries are
// skipped. Throws CZVComError(E_INVALIDARG) for an unterminated quote or
// text after a closing quote.
ZV_EXPORT std::vector<ConnectionStringEntry> ParseConnectionString(const std::u16string& text);

// The value of a key (compared without regard to case and to blanks inside
// the key, so "User ID" matches "UserID"); the last occurrence wins.
ZV_EXPORT bool FindConnectionStringValue(const std::vector<ConnectionStringEntry>& entries, std::u16string_view key,
                                         std::u16string& value);

// The string without its password entries ("Password", "Pwd"), for showing.
ZV_EXPORT std::u16string MaskConnectionStringPassword(const std::u16string& text);

}  // namespace zv
