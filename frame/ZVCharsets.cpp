// Character-set conversions of the value type: UTF-8, UTF-16 and the single-byte tables.
#include "frame/ZVCharsets.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define ZV_HAVE_SSSE3_PATH 1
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
    {1252, kTableWin1252},
    {28591, kTableLatin1},
    {1250, 6},
    {1251, kTableCodePage1251},
    {1256, kTableCodePage1256},
    {1257, 9},
    {850, 10},
    {852, 11},
    {866, kTableCodePage866},
    {28592, 1},
    {28599, 2},
    {28603, 3},
    {28597, kTableCodePage28597},
    {28598, kTableCodePage28598},
    {20127, 5},
    {20866, 19},
    {10000, 22},
    {10029, 21},
};

int TableOfCodePage(int codePage) {
    for (const CodePage& cp : kCodePages) {
        if (cp.number == codePage) return cp.table;
    }
    return -1;
}

struct AnsiState {
    std::atomic<int> codePage{1252};
    std::atomic<int> table{kTableWin1252};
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

// Slots are found by the byte table they were built from, not by charset
// code: charset 2 changes its table with the ANSI code page, and codes that
// share a table share its reverse table.
struct ReverseSlot {
    const char16_t* source = nullptr;
    std::unique_ptr<unsigned char[]> table;
};

struct ReverseCache {
    ReverseSlot slots[kReverseSlots];
    int next = 0;
    long builds = 0;
};

// One cache per thread: a thread never sees a table that another thread is
// rebuilding. With the library used from one thread, as it normally is,
// this is the one cache of the process.
ReverseCache& Reverse() {
    static thread_local ReverseCache cache;
    return cache;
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

// Decodes one UTF-8 sequence whose lead byte s[i] is >= 0x80 and returns
// its code point, or -1 for no character. Only well-formed UTF-8 decodes, as
// ICU and iconv read it: no overlong form (C1 BF is not U+007F, so a filter
// on the decoded text cannot be passed by a disguised character), no
// encoded surrogate (ED A0 80), nothing above U+10FFFF. i moves past the
// sequence, or for an ill-formed one past the lead byte and those
// continuation bytes that could still have belonged to it, so decoding
// resumes at the byte that broke it.
inline long DecodeUtf8Sequence(const unsigned char* s, std::size_t n, std::size_t& i) {
    const unsigned b = s[i];
    if (b >= 0xC2 && b <= 0xDF) {
        if (i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
            const long cp = static_cast<long>(((b & 0x1F) << 6) | (s[i + 1] & 0x3Fu));
            i += 2;
            return cp;
        }
        ++i;
        return -1;
    }
    // The second byte's range excludes the overlong forms (E0 80..9F,
    // F0 80..8F), the surrogates (ED A0..BF) and what lies above U+10FFFF
    // (F4 90..BF).
    unsigned lo = 0x80, hi = 0xBF;
    int need;
    if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {  // a continuation byte, C0, C1 or F5 to FF
        ++i;
        return -1;
    }
    if (i + 1 >= n || s[i + 1] < lo || s[i + 1] > hi) {
        ++i;
        return -1;
    }
    long cp = static_cast<long>(b & (need == 2 ? 0x0Fu : 0x07u));
    for (int k = 1; k <= need; ++k) {
        if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
            i += k;
            return -1;
        }
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    i += static_cast<std::size_t>(need) + 1;
    return cp;
}


// ASCII fast paths. A prefix step copies one whole block (8 UTF-16 units or
// 16 bytes) and reports how many of its leading units are ASCII (1..127);
// what it wrote past that count is overwritten by the caller afterwards.
// Callers take a step only while a whole block of input remains, and their
// worst-case output size always leaves room for a block there. After a
// fully ASCII block, a bulk run continues block by block while whole blocks
// are ASCII.

#if defined(__SSE2__)
inline unsigned OkMask16(__m128i v) {  // 8 units -> 16 mask bits
    const __m128i zero = _mm_setzero_si128();
    __m128i ok = _mm_andnot_si128(_mm_cmpeq_epi16(v, zero),
                                  _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), zero));
    return static_cast<unsigned>(_mm_movemask_epi8(ok));
}

inline unsigned BadMask8(__m128i v) {  // 16 bytes -> 16 mask bits
    return static_cast<unsigned>(_mm_movemask_epi8(v) | _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}
#endif

// 8 units without zero and without surrogates?
inline bool PlainBlock(const char16_t* s) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i zero = _mm_cmpeq_epi16(v, _mm_setzero_si128());
    __m128i sur = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))),
                                  _mm_set1_epi16(static_cast<short>(0xD800)));
    return _mm_movemask_epi8(_mm_or_si128(zero, sur)) == 0;
#else
    for (int k = 0; k < 8; ++k) {
        if (s[k] == 0 || (s[k] & 0xF800) == 0xD800) return false;
    }
    return true;
#endif
}

constexpr std::size_t kUnitBlock = 8;
constexpr std::size_t kByteBlock = 16;

// UTF-16 -> bytes, one block of 8 units.
inline std::size_t AsciiPrefixFromUtf16(const char16_t* s, char* o) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(v, v));
    unsigned ok = OkMask16(v);
    return static_cast<std::size_t>(__builtin_ctz(~ok | (1u << 16))) / 2;  // no branch: 8 when all are ASCII
#else
    std::size_t k = 0;
    while (k < kUnitBlock && s[k] != 0 && s[k] < 0x80) {
        o[k] = static_cast<char>(s[k]);
        ++k;
    }
    return k;
#endif
}

inline std::size_t AsciiRunFromUtf16(const char16_t* s, std::size_t n, char* o) {
    std::size_t i = 0;
#if defined(__SSE2__)
    while (i + 2 * kUnitBlock <= n) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + kUnitBlock));
        if ((OkMask16(a) & OkMask16(b)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(a, b));
        i += 2 * kUnitBlock;
    }
#endif
    return i;
}

// bytes -> UTF-16, one block of 16 bytes.
inline std::size_t AsciiPrefixToUtf16(const unsigned char* s, char16_t* o) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
    unsigned bad = BadMask8(v);
    return static_cast<std::size_t>(__builtin_ctz(bad | (1u << kByteBlock)));  // no branch: 16 when all are ASCII
#else
    std::size_t k = 0;
    while (k < kByteBlock && s[k] != 0 && s[k] < 0x80) {
        o[k] = s[k];
        ++k;
    }
    return k;
#endif
}

inline std::size_t AsciiRunToUtf16(const unsigned char* s, std::size_t n, char16_t* o) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (i + kByteBlock <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (BadMask8(v)) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8), _mm_unpackhi_epi8(v, zero));
        i += kByteBlock;
    }
#endif
    return i;
}

// bytes -> bytes unchanged, one block of 16 bytes.
inline std::size_t AsciiPrefixBytes(const unsigned char* s, char* o) {
#if defined(__SSE2__)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
    unsigned bad = BadMask8(v);
    return static_cast<std::size_t>(__builtin_ctz(bad | (1u << kByteBlock)));  // no branch: 16 when all are ASCII
#else
    std::size_t k = 0;
    while (k < kByteBlock && s[k] != 0 && s[k] < 0x80) {
        o[k] = static_cast<char>(s[k]);
        ++k;
    }
    return k;
#endif
}

inline std::size_t AsciiRunBytes(const unsigned char* s, std::size_t n, char* o) {
    std::size_t i = 0;
#if defined(__SSE2__)
    while (i + kByteBlock <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (BadMask8(v)) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), v);
        i += kByteBlock;
    }
#endif
    return i;
}

// One ASCII step at s[i] (known ASCII and not zero): a block prefix when a
// whole block remains, then a bulk run when the block was all ASCII;
// otherwise the single unit.
#define ZV_ASCII_STEP(BLOCK, PREFIX, RUN, SINGLE)            \
    if (i + (BLOCK) <= n) {                                  \
        std::size_t k_ = PREFIX(s + i, o);                   \
        i += k_;                                             \
        o += k_;                                             \
        if (k_ == (BLOCK)) {                                 \
            std::size_t r_ = RUN(s + i, n - i, o);           \
            i += r_;                                         \
            o += r_;                                         \
        }                                                    \
    } else {                                                 \
        SINGLE;                                              \
        ++i;                                                 \
    }

// Eight bytes from s, all ASCII and none zero?
inline bool AsciiEight(const unsigned char* s) {
    std::uint64_t w;
    std::memcpy(&w, s, sizeof w);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    return ((w | ((w - kOnes) & ~w)) & kHighs) == 0;
}

// Eight units from s, all ASCII and none zero?
inline bool AsciiUnits(const char16_t* s) {
#if defined(__SSE2__)
    return OkMask16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))) == 0xFFFF;
#else
    for (std::size_t k = 0; k < kUnitBlock; ++k)
        if (s[k] == 0 || s[k] >= 0x80) return false;
    return true;
#endif
}

inline bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

#define ZV_INLINE_LOOP inline __attribute__((always_inline))

#if defined(ZV_HAVE_SSSE3_PATH)
// Shuffles that drop the second byte of every ASCII unit of a block of
// eight 16-bit lanes [first byte, continuation byte]; indexed by the mask
// of ASCII units.
struct TwoByteShuffles {
    alignas(16) unsigned char shuffle[256][16];
    unsigned char length[256];
    TwoByteShuffles() {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int u = 0; u < 8; ++u) {
                shuffle[m][k++] = static_cast<unsigned char>(2 * u);
                if (!(m & (1 << u))) shuffle[m][k++] = static_cast<unsigned char>(2 * u + 1);
            }
            length[m] = static_cast<unsigned char>(k);
            while (k < 16) shuffle[m][k++] = 0x80;
        }
    }
};
const TwoByteShuffles kTwoByte;

// Encodes eight units when all are 1..U+07FF; returns the byte count, or 0
// (nothing usable written) when the block holds a zero or a larger unit.
// Writes 16 bytes at o.
__attribute__((target("ssse3"))) std::size_t TwoByteBlock(const char16_t* s, char* o) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i zero = _mm_setzero_si128();
    const __m128i small = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xF800))), zero);
    const __m128i nonzero = _mm_xor_si128(_mm_cmpeq_epi16(v, zero), _mm_set1_epi8(-1));
    if (_mm_movemask_epi8(_mm_and_si128(small, nonzero)) != 0xFFFF) return 0;
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
    const __m128i first = _mm_or_si128(_mm_and_si128(ascii, v), _mm_andnot_si128(ascii, lead));
    const __m128i cont = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i words = _mm_or_si128(_mm_and_si128(first, _mm_set1_epi16(0xFF)), _mm_slli_epi16(cont, 8));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, zero))) & 0xFF;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kTwoByte.shuffle[mask]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(words, shuffle));
    return kTwoByte.length[mask];
}
#endif

}  // namespace

// ---- tables ---------------------------------------------------------------

// Charset 2 is the ANSI code page both ways: reading 0x80 as the euro sign
// and writing the euro sign back as "?" made a value unequal to its own
// conversion.
const char16_t* ByteTable(int charset) {
    return charset == kCsAnsi ? AnsiTable() : kSingleByteTables[TableIndex(charset)];
}

const char16_t* AnsiTable() { return kSingleByteTables[Ansi().table]; }

int GetAnsiCodePage() { return Ansi().codePage; }

int SetAnsiCodePage(int codePage) {
    int t = TableOfCodePage(codePage);
    if (t < 0) return 0;
    Ansi().table = t;
    Ansi().codePage = codePage;
    return 1;
}

const unsigned char* ReverseTable(int charset) {
    ReverseCache& cache = Reverse();
    const char16_t* source = ByteTable(charset);
    for (ReverseSlot& slot : cache.slots) {
        if (slot.table && slot.source == source) return slot.table.get();
    }
    ReverseSlot& slot = cache.slots[cache.next];
    cache.next = (cache.next + 1) % kReverseSlots;
    if (!slot.table) slot.table.reset(new unsigned char[kReverseSize + 1]);
    slot.source = source;
    BuildReverse(source, slot.table.get());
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

namespace {

// UTF-16 -> UTF-8 loop. With Blocks, eight units below U+0800 (one- and
// two-byte characters mixed) are encoded together by a byte shuffle.
template <bool Blocks>
ZV_INLINE_LOOP std::size_t Utf16ToUtf8Loop(const char16_t* __restrict s, std::size_t n, char* __restrict dst) {
    char* __restrict o = dst;
    std::size_t i = 0;
    while (i < n) {
        char16_t c = s[i];
        if (c < 0x80) {
            if (c == 0) break;
            ZV_ASCII_STEP(kUnitBlock, AsciiPrefixFromUtf16, AsciiRunFromUtf16, *o++ = static_cast<char>(c))
            continue;
        }
        // A stretch of mostly non-ASCII units; short ASCII runs between them
        // stay here, the block path takes over where eight ASCII units follow.
        do {
            if (c < 0x80) {
                if (c == 0 || (i + kUnitBlock <= n && AsciiUnits(s + i))) break;
                *o++ = static_cast<char>(c);
                ++i;
                continue;
            }
#if defined(ZV_HAVE_SSSE3_PATH)
            if constexpr (Blocks) {
                if (i + kUnitBlock <= n) {
                    std::size_t len = TwoByteBlock(s + i, o);
                    if (len) {
                        o += len;
                        i += kUnitBlock;
                        continue;
                    }
                }
            }
#endif
            if (c < 0x800) {
                o[0] = static_cast<char>(0xC0 | (c >> 6));
                o[1] = static_cast<char>(0x80 | (c & 0x3F));
                o += 2;
                ++i;
            } else if ((c & 0xF800) != 0xD800) {
                o[0] = static_cast<char>(0xE0 | (c >> 12));
                o[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                o[2] = static_cast<char>(0x80 | (c & 0x3F));
                o += 3;
                ++i;
            } else if (IsHigh(c) && i + 1 < n && IsLow(s[i + 1])) {
                char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                o = PutUtf8(o, cp);
                i += 2;
            } else {
                // A lone surrogate has no UTF-8 form: its three bytes (ED A0 80)
                // are no character to the decoder above, to ICU or to iconv.
                o = PutUtf8(o, 0xFFFD);
                ++i;
            }
        } while (i < n && (c = s[i]) != 0);
    }
    return static_cast<std::size_t>(o - dst);
}

#if defined(ZV_HAVE_SSSE3_PATH)
__attribute__((target("ssse3"))) std::size_t Utf16ToUtf8Ssse3(const char16_t* s, std::size_t n, char* dst) {
    return Utf16ToUtf8Loop<true>(s, n, dst);
}

bool HaveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

}  // namespace

std::size_t Utf16ToUtf8(const char16_t* s, std::size_t n, char* dst) {
    if (!s) return 0;
#if defined(ZV_HAVE_SSSE3_PATH)
    if (HaveSsse3()) return Utf16ToUtf8Ssse3(s, n, dst);
#endif
    return Utf16ToUtf8Loop<false>(s, n, dst);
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
    // Second bytes of three-byte sequences by the low bits of the lead
    // byte: E0 needs A0..BF (no overlong form), ED 80..9F (no surrogate).
    static constexpr unsigned char kLow[16] = {0xA0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
                                               0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
    static constexpr unsigned char kHigh[16] = {0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF,
                                                0xBF, 0xBF, 0xBF, 0xBF, 0xBF, 0x9F, 0xBF, 0xBF};
    char16_t* o = dst;
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        if (b < 0x80) {
            if (b == 0) break;
            ZV_ASCII_STEP(kByteBlock, AsciiPrefixToUtf16, AsciiRunToUtf16, *o++ = b)
            continue;
        }
        // A stretch of mostly non-ASCII text: the two- and three-byte forms of
        // European and Asian text inline, everything else (four-byte forms,
        // ill-formed input) through the full decoder. Short ASCII runs
        // between them ("M\u00FCller & S\u00F6hne") stay in this loop; the
        // block path above takes over where eight ASCII bytes follow, so
        // mixed text does not pay a block step for every word.
        do {
            if (b < 0x80) {
                if (b == 0 || (i + 8 <= n && AsciiEight(s + i))) break;
                *o++ = b;
                ++i;
            } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
                *o++ = static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
                i += 2;
            } else if ((b & 0xF0) == 0xE0 && i + 2 < n && s[i + 1] >= kLow[b & 0x0F] && s[i + 1] <= kHigh[b & 0x0F] &&
                       (s[i + 2] & 0xC0) == 0x80) {
                *o++ = static_cast<char16_t>(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
                i += 3;
            } else {
                long cp = DecodeUtf8Sequence(s, n, i);
                if (cp >= 0x10000) {
                    cp -= 0x10000;
                    o[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
                    o[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
                    o += 2;
                } else if (cp >= 0) {
                    *o++ = static_cast<char16_t>(cp);
                }
            }
        } while (i < n && (b = s[i]) != 0);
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
        if (b < 0x80) {
            if (b == 0) break;
            if (identity) {
                ZV_ASCII_STEP(kByteBlock, AsciiPrefixBytes, AsciiRunBytes, *o++ = static_cast<char>(b))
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
        if (i + kUnitBlock <= n) {
            if (identity) {
                std::size_t k = AsciiPrefixFromUtf16(s + i, o);
                if (k == kUnitBlock) {
                    i += k;
                    o += k;
                    std::size_t r = AsciiRunFromUtf16(s + i, n - i, o);
                    i += r;
                    o += r;
                    continue;
                }
            }
            if (PlainBlock(s + i)) {
                for (std::size_t k = 0; k < kUnitBlock; ++k) o[k] = static_cast<char>(reverse[s[i + k]]);
                i += kUnitBlock;
                o += kUnitBlock;
                continue;
            }
        }
        char16_t c = s[i];
        if (c == 0) break;
        *o++ = static_cast<char>(reverse[c]);
        ++i;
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
        unsigned char b = s[i];
        if (b == 0) break;
        if (b < 0x80 && identity) {
            ZV_ASCII_STEP(kByteBlock, AsciiPrefixBytes, AsciiRunBytes, *o++ = static_cast<char>(b))
        } else {
            char16_t cp = table[b];
            o = PutUtf8(o, cp ? cp : kQuestion);
            ++i;
        }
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
        unsigned char b = s[i];
        if (b == 0) break;
        if (b < 0x80 && identity) {
            ZV_ASCII_STEP(kByteBlock, AsciiPrefixToUtf16, AsciiRunToUtf16, *o++ = b)
        } else {
            char16_t cp = table[b];
            *o++ = cp ? cp : kQuestion;
            ++i;
        }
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
            capacity = Utf8SizeOfUtf16(s16, units) + 16;  // the exact size, plus room for one block store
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
            n = SingleToUtf16(s8, units, table, out16) * 2;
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

}  // namespace zv
