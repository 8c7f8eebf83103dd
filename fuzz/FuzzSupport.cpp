// Registration, failure reporting and input splitting shared by the fuzz harnesses.
#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

namespace zv::fuzz {

// Keeps the list of harnesses, reports broken properties and cuts the fuzzer's bytes into numbers
// and texts. Registration objects add to the list as they are constructed. An Input has one read
// position that its reading calls move forward, so the order of calls in a harness decides which
// bytes each value gets. Used-up input gives 0 or empty texts instead of an error.
std::vector<Target>& Targets() {
    // Built on first use, because registrations in other source files may run before this file's
    // own statics are initialized.
    static std::vector<Target> targets;
    return targets;
}

Registration::Registration(const char* name, TargetFunction run) { Targets().push_back({name, run}); }

void Fail(const char* check, const char* file, int line, const std::string& detail) {
    std::string what = std::string(file) + ":" + std::to_string(line) + ": property broken: " + check;
    if (!detail.empty()) what += "\n  " + detail;
#if defined(ZV_FUZZING)
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
#else
    throw PropertyFailure{what};
#endif
}

std::string Show(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

std::string ShowBytes(std::string_view bytes) {
    std::string out;
    // Unsigned, since a negative char would print as FFFFFFE9 instead of E9 and be cut to fit buf.
    for (unsigned char c : bytes) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", c);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

std::uint8_t Input::Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }

std::string Input::Piece() {
    std::string out;
    while (m_pos < m_size && m_data[m_pos] != 0) out += static_cast<char>(m_data[m_pos++]);
    // Steps over the separator, so two in a row yield an empty piece between them.
    if (m_pos < m_size) ++m_pos;
    return out;
}

std::string Input::Rest() {
    std::string out(reinterpret_cast<const char*>(m_data) + m_pos, m_size - m_pos);
    m_pos = m_size;
    return out;
}

std::u16string Units(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        unsigned lo = static_cast<unsigned char>(bytes[i]);
        // The bytes 41 00 42 give U+0041 and U+0042.
        unsigned hi = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
        out += static_cast<char16_t>(lo | (hi << 8));
    }
    return out;
}

std::u16string Latin1(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) out += static_cast<char16_t>(c);
    return out;
}

// The piece is cut at the first zero byte before bytes are paired, so ASCII units such as 41 00 42
// 00 come through whole in Rest16() but not here.
std::u16string Input::Piece16() { return Units(Piece()); }
std::u16string Input::Rest16() { return Units(Rest()); }
std::u16string Input::PieceLatin1() { return Latin1(Piece()); }
std::u16string Input::RestLatin1() { return Latin1(Rest()); }

}  // namespace zv::fuzz
