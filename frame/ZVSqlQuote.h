#pragma once

// Writing names and text literals into Transact-SQL: the one place where
// names are bracketed or quoted and literals escaped, for every layer.

#include <string>
#include <string_view>
#include <vector>

#include "frame/ZVExport.h"

namespace zv {

// A name for use between square brackets: every "]" doubled.
ZV_EXPORT std::u16string EscapeBracketName(std::u16string_view name);
// [name] with every "]" doubled.
ZV_EXPORT std::u16string BracketName(std::u16string_view name);
// A name for use between double quotes: every double quote doubled.
ZV_EXPORT std::u16string EscapeQuotedName(std::u16string_view name);
// "name" with every double quote doubled.
ZV_EXPORT std::u16string QuotedName(std::u16string_view name);
// Text with every single quote doubled.
ZV_EXPORT std::u16string EscapeLiteral(std::u16string_view text);
// 'text' (or N'text' when national is set) with every single quote doubled.
ZV_EXPORT std::u16string TextLiteral(std::u16string_view text, bool national);

// The reverse: reads a quoted token whose opening character is just before
// position i, up to the closing character `close` (a doubled one stands for
// itself). On success `out` holds the content, i is past the closer and the
// result is true; false when the token is not closed.
ZV_EXPORT bool ReadQuoted(std::u16string_view text, std::size_t& i, char16_t close, std::u16string& out);

// Splits "name", "[s].[n]", "s.n", "\"s\".[n]", "[c].[s].[n]" (up to four
// parts) into its parts, each unquoted; false when the text is not such a
// name (an empty part, text after a quoted part, a character that no plain
// identifier has).
ZV_EXPORT bool SplitMultipartName(std::u16string_view text, std::vector<std::u16string>& parts);

}  // namespace zv
