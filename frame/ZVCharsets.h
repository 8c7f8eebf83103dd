#pragma once

// Character-set tables and converters of the value type (internal).
//
// Every converter reads its source up to the first zero character or the
// given length, whichever comes first, and writes into a caller-supplied
// buffer that must hold at least the Max...() units for that length (n units
// for single-byte and UTF-16 results; the fast paths write whole blocks into
// that room); the result is NOT zero-terminated (the return value is its
// length in units).

#include <cstddef>
#include <string>
#include <string_view>


namespace zv {

// Tables: byte -> code point (0: the byte has no character).
// Index 0 is ISO-8859-1, 1 to 24 are charsets 3 to 26, 25 is Windows-1252;
// 26 to 30 are the full code pages 1251, 1256, 866, 28597 and 28598 for the
// ANSI conversion (the charset tables 9, 10, 14, 17 and 18 leave out some
// of their characters).
constexpr int kSingleByteTableCount = 31;
constexpr int kTableLatin1 = 0;
constexpr int kTableWin1252 = 25;
constexpr int kTableCodePage1251 = 26;
constexpr int kTableCodePage1256 = 27;
constexpr int kTableCodePage866 = 28;
constexpr int kTableCodePage28597 = 29;
constexpr int kTableCodePage28598 = 30;
extern const char16_t kSingleByteTables[kSingleByteTableCount][256];

// Charset codes as plain ints (the enumeration lives in CZVVariant.h).
constexpr int kCsUtf8 = 1;
constexpr int kCsAnsi = 2;
constexpr int kCsAscii = 7;
constexpr int kCsUtf16 = 1000;

// The byte table of a single-byte charset: charsets 3 to 26 their own,
// charset 2 the ANSI code page's (AnsiTable), every other value (0
// included) ISO-8859-1.
const char16_t* ByteTable(int charset);

// The table of charset 2 in every conversion: the ANSI code page,
// Windows-1252 unless changed by SetAnsiCodePage or the environment
// variable ZV_ANSI_CODEPAGE (read once, on first use).
const char16_t* AnsiTable();
// Windows code page number of the ANSI table (1252 by default).
int GetAnsiCodePage();
// Chooses the ANSI code page by its Windows number; returns 0 (and changes
// nothing) for a code page without a table here.
int SetAnsiCodePage(int codePage);

// Reverse table (code unit -> byte, "?" where the set lacks the character)
// of a single-byte charset, from a process-wide cache of five tables
// replaced round robin. Valid until five more charsets have been asked for.
const unsigned char* ReverseTable(int charset);
// Diagnostics for tests: how many reverse tables were built so far, and
// emptying the cache.
long ReverseTableBuildCount();
void ClearReverseTableCache();

// Worst-case output sizes (units, terminator not included).
inline std::size_t MaxUtf8FromUtf16(std::size_t n) { return n * 3; }
inline std::size_t MaxUtf8FromSingle(std::size_t n) { return n * 3; }
inline std::size_t MaxUtf16FromUtf8(std::size_t n) { return n; }

// Source length up to the first zero (or n).
std::size_t TextLength(const char* s, std::size_t n);
std::size_t TextLength(const char16_t* s, std::size_t n);

// UTF-16 -> UTF-8 (surrogate pairs become four bytes; a lone surrogate,
// which has no UTF-8 form, becomes U+FFFD, three bytes as well).
std::size_t Utf16ToUtf8(const char16_t* src, std::size_t n, char* dst);
// Exact UTF-8 size of a UTF-16 text (up to its first zero).
std::size_t Utf8SizeOfUtf16(const char16_t* src, std::size_t n);
// UTF-8 -> UTF-16. Ill-formed input produces no character: a stray
// continuation byte, the bytes C0, C1 and F5 to FF, a sequence cut short by
// the end of the text or by a byte that does not continue it (decoding
// resumes at that byte), an overlong form, an encoded surrogate and a code
// point above U+10FFFF.
std::size_t Utf8ToUtf16(const char* src, std::size_t n, char16_t* dst);
// UTF-8 -> single-byte (code points above U+FFFF become "?").
std::size_t Utf8ToSingle(const char* src, std::size_t n, const unsigned char* reverse, char* dst);
// UTF-16 -> single-byte through a reverse table, unit by unit (a
// surrogate pair becomes "??", as each of its units lacks a byte).
std::size_t Utf16ToSingle(const char16_t* src, std::size_t n, const unsigned char* reverse, char* dst);
// Single-byte -> UTF-8 / UTF-16 / single-byte; bytes without a character
// become "?".
std::size_t SingleToUtf8(const char* src, std::size_t n, const char16_t* table, char* dst);
std::size_t SingleToUtf16(const char* src, std::size_t n, const char16_t* table, char16_t* dst);
std::size_t SingleToSingle(const char* src, std::size_t n, const char16_t* table,
                         const unsigned char* reverse, char* dst);

// Converts a text into a newly allocated buffer (new[]) followed by two zero
// bytes; outBytes receives the byte length without them. Null for a null
// source.
unsigned char* ConvertAlloc(const void* src, std::size_t bytes, int fromCharset, int toCharset,
                          std::size_t& outBytes);

// Whole-text conversion between any two charsets of the value type, as the
// value does it. src/bytes: the source bytes (UTF-16 as little-endian code
// units in native order). The result holds the converted bytes without a
// terminator.
std::string ConvertText(const void* src, std::size_t bytes, int fromCharset, int toCharset);

}  // namespace zv
