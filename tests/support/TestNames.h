#pragma once

// Readable names for the cases of parameterised tests, so that a failing
// case is known by what it is ("NVARCHAR_50_O_Neil_3") instead of "/3" or a
// dump of the parameter's bytes.

#include <string>
#include <string_view>

#include "frame/ZVString.h"

namespace zvtest {

// Letters and digits of `text` kept, every run of anything else one "_",
// at most 40 characters; "null" for a null pointer.
inline std::string NamePart(const char16_t* text) {
    if (!text) return "null";
    std::string out;
    for (char c : zv::ToUtf8(text)) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep) out += c;
        else if (!out.empty() && out.back() != '_') out += '_';
        if (out.size() >= 40) break;
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "empty" : out;
}
inline std::string NamePart(const std::u16string& text) { return NamePart(text.c_str()); }
inline std::string NamePart(long number) { return number < 0 ? "minus" + std::to_string(-number) : std::to_string(number); }

// The parts joined by "_", then the case's position, which keeps names of
// cases that read alike apart.
template <class... Parts>
std::string CaseName(std::size_t index, const Parts&... parts) {
    std::string out;
    ((out += NamePart(parts) + "_"), ...);
    return out + std::to_string(index);
}

}  // namespace zvtest
