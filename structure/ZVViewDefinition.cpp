// Reads a view's definition back as SELECT text: header, wrapper and line comments removed, literals kept.

#include "dialect/ZVSqlText.h"
#include "structure/ZVViewDefinition.h"

#include "connection/CZVDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {
namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }
bool IsWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'@' || c == u'#' || c == u'$' || c > 0x7F;
}

// Walks a Transact-SQL text token by token, so that quotes, brackets and
// comment markers inside literals and names are never taken for syntax.
class Scanner {
public:
    explicit Scanner(std::u16string_view text) : m_text(text) {}

    std::size_t Pos() const { return m_pos; }
    void SetPos(std::size_t pos) { m_pos = pos; }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char16_t Peek(std::size_t ahead = 0) const {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : u'\0';
    }

    // Past a "--" comment (not its line end); false when none starts here.
    bool SkipLineComment() {
        if (Peek() != u'-' || Peek(1) != u'-') return false;
        while (!AtEnd() && Peek() != u'\n' && Peek() != u'\r') ++m_pos;
        return true;
    }
    // Past a /* */ comment, nested ones included; an unclosed one runs to the end.
    bool SkipBlockComment() {
        if (Peek() != u'/' || Peek(1) != u'*') return false;
        int depth = 0;
        while (!AtEnd()) {
            if (Peek() == u'/' && Peek(1) == u'*') {
                ++depth;
                m_pos += 2;
            } else if (Peek() == u'*' && Peek(1) == u'/') {
                m_pos += 2;
                if (--depth == 0) return true;
            } else {
                ++m_pos;
            }
        }
        return true;
    }
    // Past a '...' literal, a "..." or [...] name; an unclosed one runs to the end.
    bool SkipQuoted() {
        const char16_t open = Peek();
        const char16_t close = open == u'[' ? u']' : open;
        if (open != u'\'' && open != u'"' && open != u'[') return false;
        std::size_t i = m_pos + 1;
        std::u16string ignored;
        if (!ReadQuoted(m_text, i, close, ignored)) i = m_text.size();
        m_pos = i;
        return true;
    }
    void SkipTrivia() {
        while (!AtEnd()) {
            if (IsSpace(Peek())) {
                ++m_pos;
            } else if (!SkipLineComment() && !SkipBlockComment()) {
                return;
            }
        }
    }
    // Past the keyword (any case) when it stands here as a whole word.
    bool Keyword(std::u16string_view word) {
        if (m_pos + word.size() > m_text.size()) return false;
        if (!EqualsNoCase(m_text.substr(m_pos, word.size()), word)) return false;
        if (m_pos + word.size() < m_text.size() && IsWordChar(m_text[m_pos + word.size()])) return false;
        m_pos += word.size();
        return true;
    }
    // Past one name part: a quoted name or a plain word.
    bool Name() {
        if (Peek() == u'[' || Peek() == u'"') return SkipQuoted();
        const std::size_t start = m_pos;
        while (!AtEnd() && IsWordChar(Peek())) ++m_pos;
        return m_pos > start;
    }
    // From an opening parenthesis to just past its partner; false when it
    // has none.
    bool SkipParenthesised() {
        if (Peek() != u'(') return false;
        int depth = 0;
        while (!AtEnd()) {
            if (SkipQuoted() || SkipLineComment() || SkipBlockComment()) continue;
            const char16_t c = Peek();
            ++m_pos;
            if (c == u'(') ++depth;
            if (c == u')' && --depth == 0) return true;
        }
        return false;
    }

private:
    std::u16string_view m_text;
    std::size_t m_pos = 0;
};

// Where the body after "CREATE VIEW name [(columns)] [WITH ...] AS" begins;
// npos when the text does not start so.
std::size_t BodyStart(std::u16string_view text) {
    Scanner s(text);
    s.SkipTrivia();
    if (!s.Keyword(u"CREATE")) return std::u16string_view::npos;
    s.SkipTrivia();
    if (s.Keyword(u"OR")) {
        s.SkipTrivia();
        if (!s.Keyword(u"ALTER")) return std::u16string_view::npos;
        s.SkipTrivia();
    }
    if (!s.Keyword(u"VIEW")) return std::u16string_view::npos;
    for (;;) {
        s.SkipTrivia();
        if (!s.Name()) return std::u16string_view::npos;
        s.SkipTrivia();
        if (s.Peek() != u'.') break;
        s.SetPos(s.Pos() + 1);
    }
    if (s.Peek() == u'(' && !s.SkipParenthesised()) return std::u16string_view::npos;
    s.SkipTrivia();
    if (s.Keyword(u"WITH")) {
        for (;;) {
            s.SkipTrivia();
            if (s.Keyword(u"AS")) return s.Pos();
            if (s.Peek() == u',') {
                s.SetPos(s.Pos() + 1);
            } else if (!s.Name()) {
                return std::u16string_view::npos;
            }
        }
    }
    return s.Keyword(u"AS") ? s.Pos() : std::u16string_view::npos;
}

std::u16string WithoutLineComments(std::u16string_view text) {
    std::u16string out;
    Scanner s(text);
    while (!s.AtEnd()) {
        const std::size_t start = s.Pos();
        if (s.SkipLineComment()) continue;
        if (!s.SkipQuoted() && !s.SkipBlockComment()) s.SetPos(start + 1);
        out.append(text.substr(start, s.Pos() - start));
    }
    return out;
}

std::u16string TrimBody(std::u16string_view text) {
    std::u16string body = Trim(text);
    while (!body.empty() && (body.back() == u';' || IsSpace(body.back()))) body.pop_back();
    return body;
}

}  // namespace

std::u16string SettingsSchema(CZVDatabaseConnection* connection) {
    std::u16string schema;
    if (connection != nullptr) {
        if (auto* settings = dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection->GetDatabaseConnectionInfo()))
            schema = settings->GetSchema();
    }
    return zv::EffectiveSchema(schema);
}

std::u16string ViewDefinitionSQL(std::u16string_view schema, std::u16string_view view) {
    return u"SELECT v.name, m.definition FROM sys.sql_modules AS m JOIN sys.views AS v ON v.object_id = m.object_id "
           u"WHERE m.object_id = OBJECT_ID(" +
           TextLiteral(BracketName(schema) + u"." + BracketName(view), true) + u")";
}

std::u16string ViewSelectText(std::u16string_view definition) {
    const std::size_t start = BodyStart(definition);
    std::u16string body =
        TrimBody(WithoutLineComments(start == std::u16string_view::npos ? definition : definition.substr(start)));
    // One pair of parentheses around the whole body: "(SELECT a FROM t)",
    // but not "(SELECT a FROM t) UNION (SELECT b FROM u)".
    Scanner s(body);
    if (s.SkipParenthesised() && s.Pos() == body.size()) body = TrimBody(std::u16string_view(body).substr(1, body.size() - 2));
    return body;
}

}  // namespace zv
