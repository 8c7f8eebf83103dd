#include "frame/ZVCharsets.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zv {

namespace {

constexpr unsigned char kQuestion = '?';

// Whether a table maps the bytes 1 to 127 to the same code points (enables
// the ASCII fast paths).
bool ComputeAsciiIdentity(const char16_t* table) {
    for (int b = 1; b < 128; ++b) {
        if (table[b] != b) return false;
    }
    return true;
}

struct TableFlags {
    bool identity[kSingleByteTableCount];
    TableFlags() {
        for (int i = 0; i < kSingleByteTableCount; ++i) identity[i] = ComputeAsciiIdentity(kSingleByteTables[i]);
    }
};

const TableFlags& Flags() {
    static const TableFlags flags;
    return flags;
}

bool TableIsAsciiIdentity(const char16_t* table) {
    const char16_t* first = &kSingleByteTables[0][0];
    const char16_t* last = first + kSingleByteTableCount * 256;
    if (table >= first && table < last) return Flags().identity[(table - first) / 256];
    return ComputeAsciiIdentity(table);
}

int TableIndex(int charset) {
    if (charset >= 3 && charset <= 26) return charset - 2;
    return kTableLatin1;
}

// ---- ANSI code page -------------------------------------------------------

struct CodePage {
    int number;
    int table;
};

constexpr CodePage kCodePages[] = {
    {1252, kTableWin1252}, {28591, kTableLatin1}, {1250, 6},  {1251, 7},   {1256, 8},   {1257, 9},
    {850, 10},             {852, 11},             {866, 12},  {28592, 1},  {28599, 2},  {28603, 3},
    {28597, 15},           {28598, 16},           {20127, 5}, {20866, 19}, {10000, 22}, {10029, 21},
};

int TableOfCodePage(int codePage) {
    for (const CodePage& cp : kCodePages) {
        if (cp.number == codePage) return cp.table;
    }
    return -1;
}

struct AnsiState {
    int codePage = 1252;
    int table = kTableWin1252;
    AnsiState() {
        const char* env = std::getenv("ZV_ANSI_CODEPAGE");
        if (!env) return;
        while (*env && (*env < '0' || *env > '9')) ++env;  // "cp1251", "windows-1251"
        int number = std::atoi(env);
        int t = TableOfCodePage(number);
        if (t >= 0) {
            codePage = number;
            table = t;
        }
    }
};

AnsiState& Ansi() {
    static AnsiState state;
    return state;
}

// ---- reverse-table cache --------------------------------------------------

constexpr int kReverseSlots = 5;
constexpr std::size_t kReverseSize = 65536;  // + one flag byte: ASCII identity

struct ReverseSlot {
    int charset = 0;
    std::unique_ptr<unsigned char[]> table;
};

struct ReverseCache {
    ReverseSlot slots[kReverseSlots];
    int next = 0;
    long builds = 0;
};

ReverseCache& Reverse() {
    static ReverseCache* cache = new ReverseCache;  // lives for the whole process
    return *cache;
}

void BuildReverse(const char16_t* table, unsigned char* out) {
    std::memset(out, kQuestion, kReverseSize);
    out[0] = 0;
    for (int b = 1; b < 256; ++b) {
        if (table[b] != 0) out[table[b]] = static_cast<unsigned char>(b);
    }
    bool identity = true;
    for (int c = 1; c < 128; ++c) {
        if (out[c] != c) {
            identity = false;
            break;
        }
    }
    out[kReverseSize] = identity ? 1 : 0;
}

inline bool ReverseIsAsciiIdentity(const unsigned char* reverse) { return reverse[kReverseSize] != 0; }

inline char* PutUtf8(char* o, char32_t cp) {
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (cp >> 18));
        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

// Decodes one UTF-8 sequence whose lead byte s[i] is >= 0x80. Advances i
// past what was consumed and returns the code point, or -1 for no character.
inline long DecodeUtf8Sequence(const unsigned char* s, std::size_t n, std::size_t& i) {
    unsigned char b = s[i];
    int need;
    char32_t cp;
    if (b < 0xC0) {  // stray continuation byte
        ++i;
        return -1;
    } else if (b < 0xE0) {
        need = 1;
        cp = b & 0x1F;
    } else if (b < 0xF0) {
        need = 2;
        cp = b & 0x0F;
    } else if (b < 0xF8) {
        need = 3;
        cp = b & 0x07;
    } else {
        ++i;
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
            i += k;  // resume at the byte that broke the sequence
            return -1;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    i += need + 1;
    if (cp == 0 || cp > 0x10FFFF) return -1;
    return static_cast<long>(cp);
}

#if defined(__SSE2__)
inline bool AsciiBlock16(const unsigned char* s, __m128i& v) {
    v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    int high = _mm_movemask_epi8(v);
    int zero = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()));
    return (high | zero) == 0;
}

// Eight UTF-16 units, all in 1..127?
inline bool AsciiBlock8(const char16_t* s, __m128i& v) {
    v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80)));
    __m128i bad = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_setzero_si128()),
                               _mm_xor_si128(_mm_cmpeq_epi16(high, _mm_setzero_si128()), _mm_set1_epi8(-1)));
    return _mm_movemask_epi8(bad) == 0;
}
#endif

// Copies a run of ASCII units (1..127) from UTF-16 to bytes. Returns the
// number of units copied (stops at the first unit that is not ASCII or zero).
inline std::size_t AsciiRunFromUtf16(const char16_t* s, std::size_t n, char* o) {
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i a, b;
    while (i + 16 <= n && AsciiBlock8(s + i, a) && AsciiBlock8(s + i + 8, b)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(a, b));
        i += 16;
    }
    if (i + 8 <= n && AsciiBlock8(s + i, a)) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(a, a));
        i += 8;
    }
#endif
    while (i < n && s[i] != 0 && s[i] < 0x80) {
        o[i] = static_cast<char>(s[i]);
        ++i;
    }
    return i;
}

// Copies a run of ASCII bytes (1..127) to UTF-16 units.
inline std::size_t AsciiRunToUtf16(const unsigned char* s, std::size_t n, char16_t* o) {
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i v;
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n && AsciiBlock16(s + i, v)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8), _mm_unpackhi_epi8(v, zero));
        i += 16;
    }
#endif
    while (i < n && s[i] != 0 && s[i] < 0x80) {
        o[i] = s[i];
        ++i;
    }
    return i;
}

// Copies a run of ASCII bytes (1..127) unchanged.
inline std::size_t AsciiRunBytes(const unsigned char* s, std::size_t n, char* o) {
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i v;
    while (i + 16 <= n && AsciiBlock16(s + i, v)) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), v);
        i += 16;
    }
#endif
    while (i < n && s[i] != 0 && s[i] < 0x80) {
        o[i] = static_cast<char>(s[i]);
        ++i;
    }
    return i;
}

inline bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// ---- tables ---------------------------------------------------------------

const char16_t* ByteTable(int charset) { return kSingleByteTables[TableIndex(charset)]; }

const char16_t* AnsiTable() { return kSingleByteTables[Ansi().table]; }

int GetAnsiCodePage() { return Ansi().codePage; }

int SetAnsiCodePage(int codePage) {
    int t = TableOfCodePage(codePage);
    if (t < 0) return 0;
    Ansi().codePage = codePage;
    Ansi().table = t;
    return 1;
}

const unsigned char* ReverseTable(int charset) {
    ReverseCache& cache = Reverse();
    for (ReverseSlot& slot : cache.slots) {
        if (slot.table && slot.charset == charset) return slot.table.get();
    }
    ReverseSlot& slot = cache.slots[cache.next];
    cache.next = (cache.next + 1) % kReverseSlots;
    if (!slot.table) slot.table.reset(new unsigned char[kReverseSize + 1]);
    slot.charset = charset;
    BuildReverse(ByteTable(charset), slot.table.get());
    ++cache.builds;
    return slot.table.get();
}

long ReverseTableBuildCount() { return Reverse().builds; }

void ClearReverseTableCache() {
    ReverseCache& cache = Reverse();
    for (ReverseSlot& slot : cache.slots) slot.table.reset();
    cache.next = 0;
}

// ---- converters -----------------------------------------------------------

std::size_t TextLength(const char* s, std::size_t n) {
    if (!s) return 0;
    const void* z = std::memchr(s, 0, n);
    return z ? static_cast<std::size_t>(static_cast<const char*>(z) - s) : n;
}

std::size_t TextLength(const char16_t* s, std::size_t n) {
    if (!s) return 0;
    std::size_t i = 0;
    while (i < n && s[i] != 0) ++i;
    return i;
}

std::size_t Utf16ToUtf8(const char16_t* s, std::size_t n, char* dst) {
    if (!s) return 0;
    char* o = dst;
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = AsciiRunFromUtf16(s + i, n - i, o);
        i += run;
        o += run;
        if (i >= n) break;
        // Non-ASCII stretch: stay here until the next ASCII unit.
        while (i < n) {
            char16_t c = s[i];
            if (c < 0x80) break;
            if (IsHigh(c) && i + 1 < n && IsLow(s[i + 1])) {
                char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                o = PutUtf8(o, cp);
                i += 2;
            } else {
                o = PutUtf8(o, c);
                ++i;
            }
        }
        if (i < n && s[i] == 0) break;
    }
    return static_cast<std::size_t>(o - dst);
}

std::size_t Utf8SizeOfUtf16(const char16_t* s, std::size_t n) {
    if (!s) return 0;
    std::size_t size = 0;
    for (std::size_t i = 0; i < n && s[i] != 0; ++i) {
        char16_t c = s[i];
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (IsHigh(c) && i + 1 < n && IsLow(s[i + 1])) {
            size += 4;
            ++i;
        } else {
            size += 3;
        }
    }
    return size;
}

std::size_t Utf8ToUtf16(const char* src, std::size_t n, char16_t* dst) {
    if (!src) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    char16_t* o = dst;
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = AsciiRunToUtf16(s + i, n - i, o);
        i += run;
        o += run;
        if (i >= n || s[i] == 0) break;
        while (i < n && s[i] >= 0x80) {
            long cp = DecodeUtf8Sequence(s, n, i);
            if (cp < 0) continue;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                *o++ = static_cast<char16_t>(cp);
            }
        }
    }
    return static_cast<std::size_t>(o - dst);
}

std::size_t Utf8ToSingle(const char* src, std::size_t n, const unsigned char* reverse, char* dst) {
    if (!src) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    const bool identity = ReverseIsAsciiIdentity(reverse);
    char* o = dst;
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b == 0) break;
        if (b < 0x80) {
            if (identity) {
                std::size_t run = AsciiRunBytes(s + i, n - i, o);
                i += run;
                o += run;
            } else {
                *o++ = static_cast<char>(reverse[b]);
                ++i;
            }
            continue;
        }
        long cp = DecodeUtf8Sequence(s, n, i);
        if (cp < 0) continue;
        *o++ = static_cast<char>(cp > 0xFFFF ? kQuestion : reverse[cp]);
    }
    return static_cast<std::size_t>(o - dst);
}

std::size_t Utf16ToSingle(const char16_t* s, std::size_t n, const unsigned char* reverse, char* dst) {
    if (!s) return 0;
    const bool identity = ReverseIsAsciiIdentity(reverse);
    char* o = dst;
    std::size_t i = 0;
    while (i < n) {
        if (identity) {
            std::size_t run = AsciiRunFromUtf16(s + i, n - i, o);
            i += run;
            o += run;
            if (i >= n) break;
        }
        char16_t c = s[i];
        if (c == 0) break;
        if (IsHigh(c) && i + 1 < n && IsLow(s[i + 1])) {
            *o++ = static_cast<char>(kQuestion);
            i += 2;
        } else {
            *o++ = static_cast<char>(reverse[c]);
            ++i;
        }
    }
    return static_cast<std::size_t>(o - dst);
}

std::size_t SingleToUtf8(const char* src, std::size_t n, const char16_t* table, char* dst) {
    if (!src) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    const bool identity = TableIsAsciiIdentity(table);
    char* o = dst;
    std::size_t i = 0;
    while (i < n) {
        if (identity) {
            std::size_t run = AsciiRunBytes(s + i, n - i, o);
            i += run;
            o += run;
            if (i >= n) break;
        }
        unsigned char b = s[i];
        if (b == 0) break;
        char16_t cp = table[b];
        o = PutUtf8(o, cp ? cp : kQuestion);
        ++i;
    }
    return static_cast<std::size_t>(o - dst);
}

std::size_t SingleToUtf16(const char* src, std::size_t n, const char16_t* table, char16_t* dst) {
    if (!src) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    const bool identity = TableIsAsciiIdentity(table);
    char16_t* o = dst;
    std::size_t i = 0;
    while (i < n) {
        if (identity) {
            std::size_t run = AsciiRunToUtf16(s + i, n - i, o);
            i += run;
            o += run;
            if (i >= n) break;
        }
        unsigned char b = s[i];
        if (b == 0) break;
        char16_t cp = table[b];
        *o++ = cp ? cp : kQuestion;
        ++i;
    }
    return static_cast<std::size_t>(o - dst);
}

std::size_t SingleToSingle(const char* src, std::size_t n, const char16_t* table, const unsigned char* reverse,
                           char* dst) {
    if (!src) return 0;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    char* o = dst;
    for (std::size_t i = 0; i < n && s[i] != 0; ++i) {
        char16_t cp = table[s[i]];
        *o++ = static_cast<char>(reverse[cp ? cp : kQuestion]);
    }
    return static_cast<std::size_t>(o - dst);
}

unsigned char* ConvertAlloc(const void* src, std::size_t bytes, int from, int to, std::size_t& outBytes) {
    outBytes = 0;
    if (!src) return nullptr;
    const char* s8 = static_cast<const char*>(src);
    const char16_t* s16 = static_cast<const char16_t*>(src);
    const std::size_t units = from == kCsUtf16 ? bytes / 2 : bytes;
    // Capacity in bytes of the result.
    std::size_t capacity;
    if (from == to) {
        capacity = bytes;
    } else if (to == kCsUtf16) {
        capacity = units * 2;  // at most one unit per source byte
    } else if (to == kCsUtf8) {
        if (from == kCsUtf16 && units > 20000000)
            capacity = Utf8SizeOfUtf16(s16, units);
        else
            capacity = units * 3;
    } else {
        capacity = units;  // never more than one byte per source unit
    }
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity + 2]);
    char* out8 = reinterpret_cast<char*>(buffer.get());
    char16_t* out16 = reinterpret_cast<char16_t*>(buffer.get());
    std::size_t n = 0;
    if (from == to) {
        n = from == kCsUtf16 ? TextLength(s16, units) * 2 : TextLength(s8, units);
        std::memcpy(out8, s8, n);
    } else if (from == kCsUtf16) {
        if (to == kCsUtf8)
            n = Utf16ToUtf8(s16, units, out8);
        else
            n = Utf16ToSingle(s16, units, ReverseTable(to), out8);
    } else if (from == kCsUtf8) {
        if (to == kCsUtf16)
            n = Utf8ToUtf16(s8, units, out16) * 2;
        else
            n = Utf8ToSingle(s8, units, ReverseTable(to), out8);
    } else {
        const char16_t* table = ByteTable(from);
        if (to == kCsUtf16)
            n = SingleToUtf16(s8, units, from == kCsAnsi ? AnsiTable() : table, out16) * 2;
        else if (to == kCsUtf8)
            n = SingleToUtf8(s8, units, table, out8);
        else
            n = SingleToSingle(s8, units, table, ReverseTable(to), out8);
    }
    buffer[n] = 0;
    buffer[n + 1] = 0;
    outBytes = n;
    return buffer.release();
}

std::string ConvertText(const void* src, std::size_t bytes, int from, int to) {
    std::size_t n = 0;
    std::unique_ptr<unsigned char[]> buffer(ConvertAlloc(src, bytes, from, to, n));
    if (!buffer) return std::string();
    return std::string(reinterpret_cast<const char*>(buffer.get()), n);
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out(MaxUtf16FromUtf8(s.size()), u'\0');
    out.resize(Utf8ToUtf16(s.data(), s.size(), out.data()));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
    std::string out(MaxUtf8FromUtf16(s.size()), '\0');
    out.resize(Utf16ToUtf8(s.data(), s.size(), out.data()));
    return out;
}

}  // namespace zv
