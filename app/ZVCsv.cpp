// zvmssql's one CSV convention: writing fields, reading records in a character set, NULL, '' and bytes.
#include "app/ZVCsv.h"

#include <cctype>
#include <map>

#include "frame/CZVVariant.h"
#include "frame/ZVString.h"

namespace zvapp::csv {

namespace {

// The length of the well-formed UTF-8 sequence at text[at], 0 when it is
// ill-formed (a stray continuation byte, C0/C1/F5-FF, a cut sequence, an
// overlong form, an encoded surrogate, a code point above U+10FFFF).
std::size_t Utf8Sequence(const std::string& text, std::size_t at) {
    // char may be signed, and bytes from 0x80 up would then compare as negative, so each one is
    // read as unsigned.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char c = b(at);
    if (c < 0x80) return 1;
    std::size_t n = 0;
    // These bound the second byte only. E0 and F0 raise the lower bound to shut out overlong
    // forms, ED lowers the upper one against surrogates, and F4 lowers it to stop at U+10FFFF. For
    // example, E0 80 AF fails because 80 is below A0.
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, low = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) n = 3;
    else if (c == 0xED) n = 3, high = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, low = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) n = 4, high = 0x8F;
    else return 0;
    // This has to come before the reads below, which would otherwise run past the end when a field
    // stops inside a sequence.
    if (at + n > text.size()) return 0;
    if (b(at + 1) < low || b(at + 1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (b(at + i) < 0x80 || b(at + i) > 0xBF) return 0;
    return n;
}

// Drops punctuation and case, so "ISO-8859-2", "iso_8859_2" and "iso88592" all look up the same
// entry. The keys of the table in CharsetByName must therefore be lower-case letters and digits
// only.
std::string Key(const std::string& name) {
    std::string key;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

const char* ConventionText() {
    // Users rely on this wording, so it has to change together with AppendField, HexBytes and
    // Reader::Next, which carry out these rules.
    return "CSV: RFC 4180, UTF-8, a header row naming the columns, CRLF between records. NULL is an unquoted "
           "empty field, an empty text is \"\", bytes are 0x and two hex digits a byte (0x alone: no bytes); every "
           "line is a record, an empty one included (in a one-column file: that column's NULL).";
}

// Appends one field without a separator; the commas and the line end are the caller's part. A null
// pointer stands for NULL and leaves the field empty.
void AppendField(std::string& line, const std::string* text) {
    if (!text) return;
    if (text->empty()) {
        line += "\"\"";
        return;
    }
    // One pass over the characters (find_first_of calls memchr for each
    // character, a twentieth of a million-row export).
    bool quote = false;
    for (char c : *text)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    // Blanks at either end do not call for quotes, as Reader::Next keeps them in unquoted fields
    // too.
    if (!quote) {
        line += *text;
        return;
    }
    line += '"';
    for (char c : *text) {
        // A quote inside the field is doubled: a"b is written as "a""b", which Reader::Next turns
        // back into a"b.
        if (c == '"') line += '"';
        line += c;
    }
    line += '"';
}

// The bytes 0A FF become "0x0AFF". With length 0 the pointer is not read and the result is "0x",
// which ReadHexBytes accepts as no bytes.
std::string HexBytes(const std::uint8_t* bytes, std::size_t length) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "0x";
    text.reserve(2 + 2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

// Accepts either case for the x and the digits. When the prefix or the even length is missing,
// `bytes` keeps its old content; when a later digit is bad, it holds the bytes read so far, so the
// caller should use it only after true.
bool ReadHexBytes(const std::string& text, std::vector<std::uint8_t>& bytes) {
    if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() % 2 != 0) return false;
    bytes.clear();
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 2; i < text.size(); i += 2) {
        const int hi = digit(text[i]), lo = digit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return true;
}

// Returns 0 for a name it does not know, so the caller has to test for that before using the code.
int CharsetByName(const std::string& name) {
    static const std::map<std::string, int> names = {
        {"utf8", csUTF8},          {"ansi", csANSI},           {"iso88592", csISO8859_2}, {"latin2", csISO8859_2},
        {"iso88599", csISO8859_9}, {"latin5", csISO8859_9},    {"iso885913", csISO8859_13},
        {"armscii8", csARMSCII8},  {"ascii", csASCII},         {"usascii", csASCII},      {"windows1250", csWin1250},
        {"cp1250", csWin1250},     {"windows1251", csWin1251}, {"cp1251", csWin1251},     {"windows1256", csWin1256},
        {"cp1256", csWin1256},     {"windows1257", csWin1257}, {"cp1257", csWin1257},     {"cp850", csCP850},
        {"ibm850", csCP850},       {"cp852", csCP852},         {"ibm852", csCP852},       {"cp866", csCP866},
        {"ibm866", csCP866},       {"decmcs", csDECMCS},       {"geostd8", csGEOSTD8},    {"iso88597", csISO8859_7},
        {"greek", csISO8859_7},    {"iso88598", csISO8859_8},  {"hebrew", csISO8859_8},   {"hproman8", csHPRoman8},
        {"kamenicky", csKamenicky}, {"keybcs2", csKamenicky},  {"koi8r", csKOI8R},        {"koi8alt", csKOI8Alt},
        {"macce", csMacCE},        {"maccentraleurope", csMacCE}, {"macroman", csMacRoman}, {"swe7", csSWE7},
        {"tis620", csTIS620},
    };
    auto it = names.find(Key(name));
    if (it != names.end()) return it->second;
    // The value type's own codes: 1 to 26.
    if (!name.empty() && name.size() <= 2 && std::isdigit(static_cast<unsigned char>(name[0])) &&
        std::isdigit(static_cast<unsigned char>(name.back()))) {
        // Both ends were checked to be digits and there are at most two characters, so stoi cannot
        // throw. "07" gives 7, while "0" and "27" fall through to the 0 below.
        const int code = std::stoi(name);
        if (code >= 1 && code <= 26) return code;
    }
    return 0;
}

const char* CharsetNames() {
    // These spellings reach the table through Key, so "koi8-r" finds "koi8r". A character set
    // added to the table needs its name here as well; aliases such as "latin2" are left out.
    return "utf-8 (default), ansi (ZV_ANSI_CODEPAGE, Windows-1252 by default), iso-8859-2, iso-8859-7, iso-8859-8, "
           "iso-8859-9, iso-8859-13, windows-1250, windows-1251, windows-1256, windows-1257, cp850, cp852, cp866, "
           "koi8-r, mac-roman, mac-ce, armscii-8, geostd8, dec-mcs, hp-roman8, kamenicky, swe7, tis-620, ascii, or the "
           "value type's code 1 to 26";
}

Reader::Reader(std::istream& in, int charset) : m_in(in), m_charset(charset) {
    // A UTF-8 byte order mark is not part of the first column's name.
    if (m_charset == csUTF8 && m_in.peek() == 0xEF) {
        // peek has seen only the first byte, and EF also begins ordinary characters, so all three
        // have to be compared before they are dropped.
        char bom[3] = {};
        m_in.read(bom, 3);
        if (!(m_in.gcount() == 3 && bom[0] == '\xEF' && bom[1] == '\xBB' && bom[2] == '\xBF')) {
            // Not a mark: the bytes belong to the first field; read them again.
            m_in.clear();
            // The count is taken once at the start because unget resets gcount. The clear before
            // it matters for a file shorter than three bytes, where the short read leaves the
            // stream failed and unget would do nothing.
            for (std::streamsize i = m_in.gcount(); i > 0; --i) m_in.unget();
        }
    }
}

// Splits one record on raw bytes first and converts the fields afterwards; in UTF-8 no byte of a
// multi-byte character can be mistaken for a comma or quote. After kRefused the input stands at
// the start of the next record, so the caller can go on, whereas kBroken means the input is used
// up.
Reader::Outcome Reader::Next(Record& r, std::string& error) {
    // A record starts with one unquoted empty field, so an empty line yields exactly that: NULL in
    // a one-column file.
    r.fields.assign(1, std::string());
    r.quoted.assign(1, false);
    // Kept before reading because quoted fields may span lines; messages then name the line the
    // record starts on.
    r.line = m_line;
    // Characters straight from the stream's buffer: the stream's get()
    // costs a sentry per character (a tenth of a million-row import).
    std::streambuf& in = *m_in.rdbuf();
    int c = in.sbumpc();
    // Only an end before the first character counts as the end of the data, so a final line break
    // does not produce an extra empty record.
    if (c == EOF) return Outcome::kEnd;
    bool inQuotes = false;
    bool afterQuote = false;  // the field's closing quote was read
    std::string stray;        // why the record cannot be taken, found on the way
    for (;; c = in.sbumpc()) {
        if (c == EOF) {
            if (inQuotes) {
                error = "line " + std::to_string(r.line) + ": a quoted field is not closed before the end of the file";
                return Outcome::kBroken;
            }
            // The last record may lack its line break and is still taken.
            break;
        }
        // Line feeds inside quotes count too, which keeps the line numbers of later records right.
        if (c == '\n') ++m_line;
        if (inQuotes) {
            if (c == '"') {
                // sgetc looks at the next character without taking it. A second quote means one
                // quote of data and is consumed below; anything else ends the quoted part and is
                // handled on the next turn of the loop.
                if (in.sgetc() == '"') {
                    r.fields.back() += '"';
                    in.sbumpc();
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
            } else {
                // Commas and line breaks inside quotes are data and are kept unchanged, CR
                // included.
                r.fields.back() += static_cast<char>(c);
            }
            continue;
        }
        if (c == ',') {
            // The new field exists at once, so "a," gives two fields, the second one empty and
            // unquoted.
            r.fields.emplace_back();
            r.quoted.push_back(false);
            afterQuote = false;
        } else if (c == '\n') {
            break;
        } else if (c == '\r' && in.sgetc() == '\n') {
            // the LF ends the record
        } else if (afterQuote) {
            // "x"y: the text after the closing quote would silently join
            // the field.
            if (stray.empty())
                stray = Column(r.fields.size() - 1) + ": text after the closing quote of a quoted field";
        } else if (c == '"' && r.fields.back().empty() && !r.quoted.back()) {
            // A quote opens a quoted field only as its first character.
            inQuotes = true;
            // This flag alone separates "" from an empty unquoted field once the quotes are gone,
            // and so an empty text from NULL.
            r.quoted.back() = true;
        } else {
            // A quote in the middle of an unquoted field and a CR without LF also end up here and
            // stay part of the value: 5"x is read as it stands.
            r.fields.back() += static_cast<char>(c);
        }
    }
    // Reported only now, after the rest of the record has been read; returning at the first stray
    // character would make the next call start in the middle of this record.
    if (!stray.empty()) {
        error = stray;
        return Outcome::kRefused;
    }
    return Convert(r, error) ? Outcome::kRecord : Outcome::kRefused;
}

// Takes an index from 0 and shows it from 1, with the name where one is known: index 2 gives
// "column 3 (price)", or just "column 3".
std::string Reader::Column(std::size_t index) const {
    std::string text = "column " + std::to_string(index + 1);
    if (index < m_names.size()) text += " (" + m_names[index] + ")";
    return text;
}

// Works in place and leaves UTF-8 in every field on success. On failure the fields before the bad
// one may already be converted, so the record should not be used.
bool Reader::Convert(Record& r, std::string& error) const {
    for (std::size_t f = 0; f < r.fields.size(); ++f) {
        std::string& field = r.fields[f];
        const std::string column = Column(f);
        if (m_charset == csUTF8) {
            // UTF-8 input is only checked, not changed. Each step moves past one whole sequence,
            // so the position reported is the first byte of the ill-formed one, counted from 1.
            for (std::size_t at = 0; at < field.size();) {
                const std::size_t n = Utf8Sequence(field, at);
                if (n == 0) {
                    error = column + ": invalid UTF-8 (byte " + std::to_string(at + 1) + " of the field; give "
                            "--encoding for a file in another character set)";
                    return false;
                }
                at += n;
            }
            continue;
        }
        if (field.empty()) continue;
        if (field.find('\0') != std::string::npos) {
            error = column + ": a zero byte";
            return false;
        }
        CZVVariant text;
        text.SetText(field.data(), static_cast<int>(field.size()), m_charset, dtString);
        // Single-byte sets: one UTF-16 unit a byte, "?" for a byte the set
        // has no character for.
        const std::u16string wide = text.GetStringValue();
        // Relies on unit i coming from byte i. A "?" that was already in the field passes, since
        // only one that replaced another byte signals a missing character.
        for (std::size_t i = 0; i < wide.size() && i < field.size(); ++i)
            if (wide[i] == u'?' && field[i] != '?') {
                error = column + ": the byte " + std::to_string(static_cast<unsigned char>(field[i])) +
                        " has no character in this encoding";
                return false;
            }
        // The field may grow here, as characters outside ASCII take two or more bytes in UTF-8: é
        // is E9 in Windows-1252 and becomes C3 A9. The check above therefore has to run before the
        // field is overwritten.
        field = zv::ToUtf8(wide);
    }
    return true;
}

}  // namespace zvapp::csv
