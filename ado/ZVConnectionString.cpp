// OLE DB connection strings: reading entries, finding keys, masking passwords for display.
#include "ado/ZVConnectionString.h"

#include "ado/ZVComError.h"
#include "frame/ZVString.h"

namespace zv {
namespace {

std::u16string KeyForm(std::u16string_view key) {
    std::u16string k;
    for (char16_t c : key)
        if (!IsBlank(c) && c != u'_') k += c;
    return ToLower(k);
}

}  // namespace

std::vector<ConnectionStringEntry> ParseConnectionString(const std::u16string& s) {
    std::vector<ConnectionStringEntry> out;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // Key, up to a single "=".
        std::u16string key;
        bool haveEquals = false;
        while (i < n) {
            if (s[i] == u'=') {
                if (i + 1 < n && s[i + 1] == u'=') {
                    key += u'=';
                    i += 2;
                    continue;
                }
                ++i;
                haveEquals = true;
                break;
            }
            if (s[i] == u';') break;
            key += s[i++];
        }
        if (!haveEquals) {
            // No value: skip the entry.
            if (i < n && s[i] == u';') ++i;
            continue;
        }
        while (i < n && IsBlank(s[i])) ++i;
        std::u16string value;
        if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
            const char16_t q = s[i++];
            bool closed = false;
            while (i < n) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            if (!closed) throw CZVComError(E_INVALIDARG, u"The connection string has a value with an unterminated quote.");
            while (i < n && IsBlank(s[i])) ++i;
            if (i < n && s[i] != u';')
                throw CZVComError(E_INVALIDARG, u"The connection string has text after a quoted value.");
        } else {
            while (i < n && s[i] != u';') value += s[i++];
            value = Trim(value);
        }
        if (i < n && s[i] == u';') ++i;
        const std::u16string k = Trim(key);
        if (!k.empty()) out.push_back({k, value});
    }
    return out;
}

bool FindConnectionStringValue(const std::vector<ConnectionStringEntry>& entries, std::u16string_view key,
                               std::u16string& value) {
    const std::u16string want = KeyForm(key);
    bool found = false;
    for (const auto& e : entries)
        if (KeyForm(e.key) == want) {
            value = e.value;
            found = true;
        }
    return found;
}

std::u16string MaskConnectionStringPassword(const std::u16string& text) {
    std::vector<ConnectionStringEntry> entries;
    try {
        entries = ParseConnectionString(text);
    } catch (const CZVComError&) {
        return u"";  // unreadable: show nothing rather than a password
    }
    std::u16string out;
    for (const auto& e : entries) {
        const std::u16string k = KeyForm(e.key);
        if (k == u"password" || k == u"pwd") continue;
        std::u16string v = e.value;
        // Quoted when written plainly it would not read back the same: a
        // separator or quote inside, a blank at either end (which reading
        // trims: the same blanks as Trim, form feed and vertical tab
        // included), or a leading "=" (which would join "==" and read as
        // part of the key).
        if (v.find_first_of(u";'\"") != std::u16string::npos ||
            (!v.empty() && (IsBlank(v.front()) || IsBlank(v.back()) || v.front() == u'='))) {
            std::u16string q;
            q.reserve(v.size() + 2);
            q += u'"';
            for (char16_t c : v) {
                q += c;
                if (c == u'"') q += u'"';
            }
            q += u'"';
            v = std::move(q);
        }
        if (!out.empty()) out += u";";
        out += ReplaceAll(e.key, u"=", u"==");
        out += u'=';
        out += v;
    }
    return out;
}

}  // namespace zv
