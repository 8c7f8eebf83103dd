#pragma once

// Writing names and text literals into Transact-SQL: the one place where
// names are bracketed or quoted and literals escaped, for every layer.

#include <string>
#include <string_view>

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

}  // namespace zv
