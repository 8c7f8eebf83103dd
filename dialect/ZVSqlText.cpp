#include "dialect/ZVSqlText.h"
#include "dialect/ZVSqlTypeFacts.h"

#include "frame/CZVMSSQLAzureException.h"
#include "frame/CZVVariant.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool IsQuoteOpener(char16_t c) { return c == u'\'' || c == u'"' || c == u'['; }

// From the opening quote, bracket or double quote at i to its closing one
// (doubled ones stand inside): i is left on the closer; false when the
// token is not closed.
bool SkipQuoted(std::u16string_view t, size_t& i) {
    std::u16string inner;
    size_t k = i + 1;
    if (!ReadQuoted(t, k, t[i] == u'[' ? u']' : t[i], inner)) return false;
    i = k - 1;
    return true;
}

}  // namespace

bool IsPlainNumber(std::u16string_view t) {
    size_t i = 0, n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    size_t digits = 0;
    while (i < n && IsDigit(t[i])) { ++i; ++digits; }
    if (i < n && t[i] == u'.') {
        ++i;
        while (i < n && IsDigit(t[i])) { ++i; ++digits; }
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        size_t exp = 0;
        while (i < n && IsDigit(t[i])) { ++i; ++exp; }
        if (exp == 0) return false;
    }
    return i == n;
}

std::u16string BareTypeName(std::u16string_view sqlType) {
    std::u16string t = ToUpper(Trim(sqlType));
    if (t == u"VARBINARY(MAX)") return t;
    size_t p = t.find(u'(');
    if (p != std::u16string::npos) t = Trim(std::u16string_view(t).substr(0, p));
    return t;
}

bool IsClockFunction(std::u16string_view text) {
    static const char16_t* const kNames[] = {u"getdate()",       u"getutcdate()",        u"sysdatetime()",
                                             u"sysutcdatetime()", u"sysdatetimeoffset()", u"CURRENT_TIMESTAMP"};
    for (const char16_t* name : kNames) {
        if (EqualsNoCase(text, name)) return true;
    }
    return false;
}

bool IsGuidFunction(std::u16string_view text) {
    return EqualsNoCase(text, u"newid()") || EqualsNoCase(text, u"newsequentialid()");
}

std::u16string EffectiveSchema(std::u16string_view schema) {
    return schema.empty() ? std::u16string(u"dbo") : std::u16string(schema);
}

bool IsSingleExpression(std::u16string_view t) {
    if (Trim(t).empty()) return false;
    int depth = 0;
    size_t lineStart = 0;
    auto separatorLine = [&](size_t end) { return EqualsNoCase(Trim(t.substr(lineStart, end - lineStart)), u"GO"); };
    for (size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (IsQuoteOpener(c)) {
            if (!SkipQuoted(t, i)) return false;
            continue;
        }
        if (c == u'(') ++depth;
        if (c == u')' && --depth < 0) return false;
        if (c == u';' || c == u']') return false;
        if ((c == u'-' || c == u'/') && i + 1 < t.size() && (t[i + 1] == (c == u'-' ? u'-' : u'*'))) return false;
        if (c == u'*' && i + 1 < t.size() && t[i + 1] == u'/') return false;
        if (c == u'\n' || c == u'\r') {
            if (separatorLine(i)) return false;
            lineStart = i + 1;
        }
    }
    if (lineStart > 0 && separatorLine(t.size())) return false;
    return depth == 0;
}

std::u16string CheckedExpression(std::u16string_view text, std::u16string_view what) {
    if (!IsSingleExpression(text)) {
        throw CZVMSSQLAzureException(u"The expression of " + std::u16string(what) + u" is not one expression: " +
                                         std::u16string(text),
                                     0);
    }
    return std::u16string(text);
}

bool IsPlainIdentifier(std::u16string_view t) {
    if (t.empty() || IsDigit(t[0])) return false;
    for (char16_t c : t) {
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || IsDigit(c) || c == u'_')) return false;
    }
    return true;
}

std::u16string WithoutOuterParentheses(std::u16string_view text) {
    std::u16string t = Trim(text);
    for (;;) {
        if (t.size() < 2 || t.front() != u'(' || t.back() != u')') return t;
        // The first parenthesis must close at the very end.
        int depth = 0;
        size_t closeAt = std::u16string::npos;
        for (size_t i = 0; i < t.size(); ++i) {
            const char16_t c = t[i];
            if (IsQuoteOpener(c)) {
                if (!SkipQuoted(t, i)) return t;
                continue;
            }
            if (c == u'(') ++depth;
            if (c == u')' && --depth == 0) {
                closeAt = i;
                break;
            }
        }
        if (closeAt != t.size() - 1) return t;
        t = Trim(std::u16string_view(t).substr(1, t.size() - 2));
    }
}

}  // namespace zv

namespace {

// CHAR, VARCHAR and TEXT: their literals are '...', every other type's N'...'.
bool IsNarrowTextType(const std::u16string& bare) {
    const zv::SqlTypeFacts& facts = zv::TypeFacts(bare);
    return facts.group == zv::SqlTypeGroup::kText && !facts.national;
}

std::u16string TextOf(CZVVariant& value) { return value.GetStringValue(); }

// A number for a float or real column as a float literal: its digits as
// they stand with an exponent. Without one, 0.30000000000000004 would be a
// decimal literal that the server converts to float in a second step, and
// a bulk statement's UNION ALL would first widen it to a decimal type shared
// with its other rows.
std::u16string FloatLiteral(std::u16string text) {
    if (text.find_first_of(u"eE") != std::u16string::npos) return text;
    const std::size_t sign = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (text[sign] == u'.') text.insert(sign, 1, u'0');
    if (text.back() == u'.') text += u'0';
    return text + u"E0";
}

}  // namespace

std::u16string FormatSQLValue(CZVVariant* value, std::u16string sqlType, int forDefault) {
    if (value == nullptr || value->IsNull()) return u"NULL";
    const std::u16string bare = zv::BareTypeName(sqlType);
    const bool national = !IsNarrowTextType(bare);
    switch (value->GetType()) {
    case dtBinary: {
        int length = 0;
        const unsigned char* bytes = value->GetBinary(length);
        static const char16_t kHex[] = u"0123456789abcdef";
        std::u16string out = u"0x";
        out.reserve(2 + 2 * static_cast<size_t>(length > 0 ? length : 0));
        for (int i = 0; bytes != nullptr && i < length; ++i) {
            out.push_back(kHex[bytes[i] >> 4]);
            out.push_back(kHex[bytes[i] & 0x0F]);
        }
        return out;
    }
    case dtString: {
        std::u16string text = TextOf(*value);
        if (forDefault && ((bare == u"UNIQUEIDENTIFIER" && zv::IsGuidFunction(text)) ||
                           (bare == u"DATETIMEOFFSET" && zv::IsClockFunction(text)))) {
            return text;
        }
        if (forDefault && text == u"NULL") text.clear();
        return zv::TextLiteral(text, national);
    }
    case dtNumber:
    case dtBoolean: {
        std::u16string text = zv::ReplaceAll(TextOf(*value), u",", u".");
        std::u16string trimmed = zv::Trim(text);
        if (trimmed.empty()) return u"NULL";
        if (zv::IsPlainNumber(trimmed)) return (bare == u"FLOAT" || bare == u"REAL") ? FloatLiteral(trimmed) : trimmed;
        if (forDefault && trimmed == u"NULL") return u"NULL";
        // Not a number: written as text, which the server converts or rejects.
        return zv::TextLiteral(trimmed, national);
    }
    default: {
        std::u16string text = TextOf(*value);
        if (zv::EqualsNoCase(text, u"CURRENT_TIMESTAMP") || zv::EqualsNoCase(text, u"getdate()")) return text;
        if (forDefault && zv::IsClockFunction(text)) return text;
        if (forDefault && text == u"NULL") text.clear();
        return zv::TextLiteral(text, false);
    }
    }
}

std::u16string FormatSQLValue(const CZVVariant& value, std::u16string sqlType, int forDefault) {
    CZVVariant copy(value);
    return FormatSQLValue(&copy, std::move(sqlType), forDefault);
}
