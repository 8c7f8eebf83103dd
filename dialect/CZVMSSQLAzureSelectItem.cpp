#include "dialect/CZVMSSQLAzureSelectItem.h"

#include <vector>

#include "dialect/ZVSqlText.h"
#include "frame/ZVString.h"
#include "model/CZVQueryInfo.h"

namespace zv {

std::u16string DoubleQuotesToSingle(const std::u16string& sql) {
    enum State { kNormal, kLiteral, kBracket, kDoubleQuoted } state = kNormal;
    std::u16string out;
    out.reserve(sql.size());
    for (size_t i = 0; i < sql.size(); ++i) {
        const char16_t c = sql[i];
        const char16_t next = i + 1 < sql.size() ? sql[i + 1] : u'\0';
        switch (state) {
        case kNormal:
            if (c == u'\'') state = kLiteral;
            else if (c == u'[') state = kBracket;
            else if (c == u'"') {
                out.push_back(u'\'');
                state = kDoubleQuoted;
                continue;
            }
            out.push_back(c);
            break;
        case kLiteral:
            out.push_back(c);
            if (c == u'\'') {
                if (next == u'\'') {
                    out.push_back(next);
                    ++i;
                } else {
                    state = kNormal;
                }
            }
            break;
        case kBracket:
            out.push_back(c);
            if (c == u']') {
                if (next == u']') {
                    out.push_back(next);
                    ++i;
                } else {
                    state = kNormal;
                }
            }
            break;
        case kDoubleQuoted:
            if (c == u'"') {
                if (next == u'"') {
                    out.push_back(u'"');
                    ++i;
                } else {
                    out.push_back(u'\'');
                    state = kNormal;
                }
            } else if (c == u'\'') {
                out += u"''";
            } else {
                out.push_back(c);
            }
            break;
        }
    }
    return out;
}

}  // namespace zv

namespace {

const char16_t kNotSupported[] = u"function is not supported by this software product.";

std::u16string ChildText(SelectItem* item, size_t position) {
    SelectItem* child = item->children.At(static_cast<long long>(position));
    return child != nullptr ? child->Build() : std::u16string();
}

bool IsDigits(const std::u16string& s) {
    if (s.empty()) return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// A string literal of a view: '...' with its quotes doubled, N'...' when the
// text has characters outside ASCII, which a narrow literal would lose.
std::u16string ViewLiteral(const std::u16string& text) {
    bool wide = false;
    for (char16_t c : text) {
        if (c > 0x7F) {
            wide = true;
            break;
        }
    }
    return zv::TextLiteral(text, wide);
}

std::u16string Pad2(const std::u16string& s) { return s.size() == 1 ? u"0" + s : s; }

int ToInt(const std::u16string& s) {
    int n = 0;
    for (char16_t c : s) n = n * 10 + (c - u'0');
    return n;
}

// The time of day of a date literal: digits, ":", "." and blanks with an
// optional AM or PM.
bool IsTimeText(const std::u16string& s) {
    std::u16string t = zv::ToUpper(s);
    if (t.size() >= 2 && (t.compare(t.size() - 2, 2, u"AM") == 0 || t.compare(t.size() - 2, 2, u"PM") == 0)) {
        t.resize(t.size() - 2);
    }
    t = zv::Trim(t);
    if (t.empty()) return false;
    for (char16_t c : t)
        if (!((c >= u'0' && c <= u'9') || c == u':' || c == u'.' || c == u' ')) return false;
    return true;
}

}  // namespace

// ---- CZVMSSQLAzureSelectItem ----

CZVMSSQLAzureSelectItem::CZVMSSQLAzureSelectItem() {
    openQuote = u"[";
    closeQuote = u"]";
}

CZVMSSQLAzureSelectItem::CZVMSSQLAzureSelectItem(SelectItemKind k) : SelectItem(k) {
    openQuote = u"[";
    closeQuote = u"]";
}

CZVMSSQLAzureSelectItem::CZVMSSQLAzureSelectItem(const CZVMSSQLAzureSelectItem& other) : SelectItem(other) {
    openQuote = u"[";
    closeQuote = u"]";
}

CZVMSSQLAzureSelectItem& CZVMSSQLAzureSelectItem::operator=(const CZVMSSQLAzureSelectItem& other) {
    if (this != &other) {
        SelectItem::operator=(other);
        openQuote = u"[";
        closeQuote = u"]";
    }
    return *this;
}

CZVMSSQLAzureSelectItem::~CZVMSSQLAzureSelectItem() = default;

SelectItem* CZVMSSQLAzureSelectItem::Clone() const { return new CZVMSSQLAzureSelectItem(*this); }

CZVQueryInfo* CZVMSSQLAzureSelectItem::NestedQuery() const { return nullptr; }

std::u16string CZVMSSQLAzureSelectItem::Build() {
    std::u16string out;
    switch (kind) {
    case siText:
    case siTextAlt:
        out = text;
        break;
    case siString:
        out = ViewLiteral(text);
        break;
    case siDate:
        out = ConvertDateTimeMSSQL(text);
        break;
    case siFunction:
        out = BuildFunction();
        break;
    case siSubQuery:
        out = BuildSubQuery();
        break;
    case siUserFunction:
        out = BuildUserFunction();
        break;
    case siUnion:
        out = BuildUnion();
        break;
    default:
        if (children.size() == 1) {
            out = ChildText(this, 0);
        } else if (children.size() >= 2) {
            out = zv::Format(u"%s %s", ChildText(this, 0), ChildText(this, 1));
            if (children.size() == 3) out += u" " + ChildText(this, 2);
        }
        break;
    }
    return zv::Trim(out);
}

std::u16string CZVMSSQLAzureSelectItem::BuildParam() {
    std::u16string out;
    for (size_t i = 0; i < children.size(); ++i) {
        if (i > 0) out += u",";
        out += children[i]->Build();
    }
    return out;
}

std::u16string CZVMSSQLAzureSelectItem::BuildSubQuery() {
    CZVQueryInfo* query = NestedQuery();
    return zv::Format(u"(%s)", query != nullptr ? query->BuildQuerySQL() : std::u16string());
}

std::u16string CZVMSSQLAzureSelectItem::BuildUnion() {
    CZVQueryInfo* query = NestedQuery();
    return zv::Format(u" %s ", query != nullptr ? query->BuildQuerySQL() : std::u16string());
}

std::u16string CZVMSSQLAzureSelectItem::BuildUserFunction() {
    return zv::Format(u"%s (%s)", name, BuildParam());
}

std::u16string CZVMSSQLAzureSelectItem::BuildFunction() {
    const std::u16string first = ChildText(this, 0);
    const std::u16string second = ChildText(this, 1);
    const std::u16string third = ChildText(this, 2);
    const std::u16string fourth = ChildText(this, 3);
    SelectItem* last = children.empty() ? nullptr : children.back();
    auto lastTextIs = [&](const char16_t* word) { return last != nullptr && zv::EqualsNoCase(last->text, word); };
    auto is = [&](const char16_t* word) { return zv::EqualsNoCase(name, word); };

    if (is(u"CASE1")) {
        std::u16string pairs;
        for (size_t i = 1; i < children.size(); i += 2) {
            pairs += zv::Format(u" WHEN %s ", children[i]->Build());
            if (i + 1 < children.size()) pairs += zv::Format(u" THEN %s ", children[i + 1]->Build());
        }
        return zv::Format(u"CASE %s %s END", first, pairs);
    }
    if (is(u"IIF")) {
        std::u16string parts;
        for (size_t i = 1; i < children.size(); i += 2) {
            parts += zv::Format(u" WHEN %s ", first);
            parts += zv::Format(u" THEN %s ", children[i]->Build());
            if (i + 1 < children.size()) parts += zv::Format(u" ELSE %s ", children[i + 1]->Build());
        }
        return zv::Format(u"CASE %s  END", parts);
    }
    if (is(u"CASE")) {
        if (variant == 0) {
            std::u16string list;
            for (size_t i = 0; i < children.size(); ++i) {
                if (i > 0) list += u" ";
                list += children[i]->Build();
            }
            return zv::Format(u"%s %s", name, list) + u" END";
        }
        std::u16string parts;
        for (size_t i = 1; i < children.size(); ++i) {
            parts += zv::Format(u" WHEN %d THEN %s", static_cast<int>(i), children[i]->Build());
        }
        return zv::Format(u"CASE %s %s END", first, parts);
    }
    if (is(u"IF")) {
        std::u16string out = (third.empty() || third == u"''") ? zv::Format(u"IF %s  %s", first, second)
                                                                 : zv::Format(u"IF %s  %s ELSE %s", first, second, third);
        return zv::DoubleQuotesToSingle(out);
    }
    if (is(u"(")) {
        std::u16string out = zv::Format(u"(%s)", first);
        if (lastTextIs(u"DESC")) out += u" " + last->Build();
        return zv::DoubleQuotesToSingle(out);
    }
    if (is(u"BETWEEN")) {
        return zv::DoubleQuotesToSingle(zv::Format(u"%s BETWEEN %s AND %s", first, second, third));
    }
    if (is(u"DEF_JOIN")) {
        std::u16string out;
        for (SelectItem* child : children) out += child->Build();
        return out;
    }

    std::u16string out;
    if (!name.empty()) {
        if (!infix) {
            const std::u16string p = BuildParam();
            if (is(u"WHEN") || is(u"THEN") || is(u"ELSE")) return zv::Format(u"%s %s", name, p);
            out = zv::Format(u"%s(%s)", name, p);
        } else if (is(u"IN")) {
            std::u16string list;
            for (size_t i = 1; i < children.size(); ++i) {
                if (i > 1) list += u", ";
                list += children[i]->Build();
            }
            return zv::Format(u"%s %s (%s)", first, name, list);
        } else if (variant) {
            out = zv::Format(u"%s %s %s %s %s", first, name, second, third, fourth);
        } else if (is(u"alias")) {
            name = u"AS";
            out = zv::Format(u"%s %s %s%s%s", first, u"AS", openQuote, QuotedAliasName(second), closeQuote);
        } else if (is(u"as")) {
            out = zv::Format(u"%s %s %s%s%s ", first, name, openQuote, QuotedAliasName(second), closeQuote);
        } else if (is(u"on")) {
            out = second.empty() ? zv::Format(u"%s %s ", name, first) : zv::Format(u"%s %s %s ", first, name, second);
        } else if (!second.empty() || is(u"IS NULL")) {
            out = zv::Format(u"%s %s %s %s", first, name, second, third);
        } else {
            out = zv::Format(u"%s %s ", name, first);
        }
    } else {
        out = u"<table build>";
    }

    if (!text.empty()) {
        if (out.empty()) {
            out = ViewLiteral(text);
        } else if (text.find(kNotSupported) != std::u16string::npos) {
            out = text;
        } else {
            out += text;
        }
    }
    if (last != nullptr) {
        if (lastTextIs(u"DESC")) out += u" " + last->Build();
        else if (lastTextIs(u"NO")) out = u" 0";
        else if (lastTextIs(u"YES")) out = u" 1";
    }
    return out;
}

// The alias name written between the item's quotes: a "]" inside brackets
// is doubled so that the name cannot end the brackets early.
std::u16string CZVMSSQLAzureSelectItem::QuotedAliasName(const std::u16string& aliasName) const {
    return closeQuote == u"]" ? zv::EscapeBracketName(aliasName) : aliasName;
}

std::u16string CZVMSSQLAzureSelectItem::ConvertDateTimeMSSQL(std::u16string value) {
    if (value.find_first_of(u"\"'#") == std::u16string::npos) return value;
    const std::u16string inner = value.size() >= 2 ? value.substr(1, value.size() - 2) : std::u16string();
    const std::u16string trimmed = zv::Trim(inner);
    const std::u16string fallback = zv::TextLiteral(inner, false);

    size_t split = trimmed.find_first_of(u" ,");
    const std::u16string datePart = trimmed.substr(0, split);
    std::u16string timePart = split == std::u16string::npos ? std::u16string() : zv::Trim(trimmed.substr(split + 1));
    while (!timePart.empty() && timePart.front() == u',') timePart = zv::Trim(timePart.substr(1));

    std::vector<std::u16string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = datePart.find_first_of(u"-/.", start);
        parts.push_back(datePart.substr(start, p == std::u16string::npos ? std::u16string::npos : p - start));
        if (p == std::u16string::npos) break;
        start = p + 1;
    }
    if (parts.size() != 3 || !IsDigits(parts[0]) || !IsDigits(parts[1]) || !IsDigits(parts[2])) return fallback;
    std::u16string year, month, day;
    if (parts[0].size() == 4) {
        year = parts[0];
        month = parts[1];
        day = parts[2];
    } else {
        // The source dialect writes month/day/year.
        month = parts[0];
        day = parts[1];
        year = parts[2];
    }
    if ((year.size() != 4 && year.size() != 2) || month.size() > 2 || day.size() > 2) return fallback;
    const int m = ToInt(month), d = ToInt(day);
    if (m < 1 || m > 12 || d < 1 || d > 31) return fallback;
    if (!timePart.empty() && !IsTimeText(timePart)) return fallback;
    std::u16string out = u"'" + year + Pad2(month) + Pad2(day);
    if (!timePart.empty()) out += u" " + timePart;
    return out + u"'";
}

// ---- sub-query and UNION items ----

CZVMSSQLAzureSelectItemSubQuery::CZVMSSQLAzureSelectItemSubQuery() : CZVMSSQLAzureSelectItem(siSubQuery) {}

CZVMSSQLAzureSelectItemSubQuery::CZVMSSQLAzureSelectItemSubQuery(CZVQueryInfo* query)
    : CZVMSSQLAzureSelectItem(siSubQuery), m_pQuery(query) {}

CZVMSSQLAzureSelectItemSubQuery::CZVMSSQLAzureSelectItemSubQuery(const CZVMSSQLAzureSelectItemSubQuery& other)
    : CZVMSSQLAzureSelectItem(other) {
    kind = siSubQuery;
    if (other.m_pQuery != nullptr) m_pQuery = static_cast<CZVQueryInfo*>(other.m_pQuery->Clone(0));
}

CZVMSSQLAzureSelectItemSubQuery& CZVMSSQLAzureSelectItemSubQuery::operator=(
    const CZVMSSQLAzureSelectItemSubQuery& other) {
    if (this != &other) {
        CZVMSSQLAzureSelectItem::operator=(other);
        kind = siSubQuery;
        SetQuery(other.m_pQuery != nullptr ? static_cast<CZVQueryInfo*>(other.m_pQuery->Clone(0)) : nullptr);
    }
    return *this;
}

CZVMSSQLAzureSelectItemSubQuery::~CZVMSSQLAzureSelectItemSubQuery() { delete m_pQuery; }

SelectItem* CZVMSSQLAzureSelectItemSubQuery::Clone() const { return new CZVMSSQLAzureSelectItemSubQuery(*this); }

CZVQueryInfo* CZVMSSQLAzureSelectItemSubQuery::GetQuery() const { return m_pQuery; }

void CZVMSSQLAzureSelectItemSubQuery::SetQuery(CZVQueryInfo* query) {
    if (query == m_pQuery) return;
    delete m_pQuery;
    m_pQuery = query;
}

CZVQueryInfo* CZVMSSQLAzureSelectItemSubQuery::NestedQuery() const { return m_pQuery; }

CZVMSSQLAzureSelectItemUnion::CZVMSSQLAzureSelectItemUnion() : CZVMSSQLAzureSelectItem(siUnion) {}

CZVMSSQLAzureSelectItemUnion::CZVMSSQLAzureSelectItemUnion(CZVQueryInfo* query)
    : CZVMSSQLAzureSelectItem(siUnion), m_pQuery(query) {}

CZVMSSQLAzureSelectItemUnion::CZVMSSQLAzureSelectItemUnion(const CZVMSSQLAzureSelectItemUnion& other)
    : CZVMSSQLAzureSelectItem(other) {
    kind = siUnion;
    if (other.m_pQuery != nullptr) m_pQuery = static_cast<CZVQueryInfo*>(other.m_pQuery->Clone(0));
}

CZVMSSQLAzureSelectItemUnion& CZVMSSQLAzureSelectItemUnion::operator=(const CZVMSSQLAzureSelectItemUnion& other) {
    if (this != &other) {
        CZVMSSQLAzureSelectItem::operator=(other);
        kind = siUnion;
        SetQuery(other.m_pQuery != nullptr ? static_cast<CZVQueryInfo*>(other.m_pQuery->Clone(0)) : nullptr);
    }
    return *this;
}

CZVMSSQLAzureSelectItemUnion::~CZVMSSQLAzureSelectItemUnion() { delete m_pQuery; }

SelectItem* CZVMSSQLAzureSelectItemUnion::Clone() const { return new CZVMSSQLAzureSelectItemUnion(*this); }

CZVQueryInfo* CZVMSSQLAzureSelectItemUnion::GetQuery() const { return m_pQuery; }

void CZVMSSQLAzureSelectItemUnion::SetQuery(CZVQueryInfo* query) {
    if (query == m_pQuery) return;
    delete m_pQuery;
    m_pQuery = query;
}

CZVQueryInfo* CZVMSSQLAzureSelectItemUnion::NestedQuery() const { return m_pQuery; }

// ---- column references ----

CZVMSSQLAzureSelectItemField::CZVMSSQLAzureSelectItemField() {
    kind = siField;
    openQuote = u"[";
    closeQuote = u"]";
}

CZVMSSQLAzureSelectItemField::CZVMSSQLAzureSelectItemField(std::u16string sourceTable, std::u16string sourceColumn)
    : SelectItemField(std::move(sourceTable), std::move(sourceColumn)) {
    kind = siField;
    openQuote = u"[";
    closeQuote = u"]";
}

CZVMSSQLAzureSelectItemField::CZVMSSQLAzureSelectItemField(const CZVMSSQLAzureSelectItemField& other)
    : SelectItemField(other) {
    openQuote = u"[";
    closeQuote = u"]";
}

CZVMSSQLAzureSelectItemField& CZVMSSQLAzureSelectItemField::operator=(const CZVMSSQLAzureSelectItemField& other) {
    if (this != &other) {
        SelectItemField::operator=(other);
        openQuote = u"[";
        closeQuote = u"]";
    }
    return *this;
}

CZVMSSQLAzureSelectItemField::~CZVMSSQLAzureSelectItemField() = default;

SelectItem* CZVMSSQLAzureSelectItemField::Clone() const {
    auto* copy = new CZVMSSQLAzureSelectItemField(*this);
    copy->kind = siField;
    return copy;
}

std::u16string CZVMSSQLAzureSelectItemField::BuildWithAliace() {
    using zv::BracketName;
    if (m_strTableAlias.empty()) return BracketName(m_strColumnAlias);
    if (!m_strAsName.empty()) {
        // The qualifier is the item's text; without one, the table alias.
        const std::u16string qualifier = !text.empty() ? text : m_strTableAlias;
        return BracketName(qualifier) + u"." + BracketName(m_strColumnName) + u" " + BracketName(m_strAsName);
    }
    return BracketName(m_strTableAlias) + u"." +
           BracketName(!m_strColumnAlias.empty() ? m_strColumnAlias : m_strColumnName);
}

std::u16string CZVMSSQLAzureSelectItemField::Build() {
    using zv::BracketName;
    if (!m_strTableAlias.empty() || !m_strColumnAlias.empty()) return BuildWithAliace();
    if (!m_strColumnName.empty()) {
        if (m_strColumnName == u"NO" || m_strColumnName == u"YES") {
            // A boolean constant of the source dialect.
            text = m_strColumnName == u"NO" ? u"0" : u"1";
            kind = siText;
            m_strSourceColumn.clear();
            return text;
        }
        if (!m_strTableName.empty()) {
            const std::u16string qualifier = !text.empty() ? text : m_strTableName;
            std::u16string out = BracketName(qualifier) + u"." + BracketName(m_strColumnName);
            if (!m_strAsName.empty()) out += u" " + BracketName(m_strAsName);
            return out;
        }
        if (m_strColumnName == u"*") return u"*";
        return BracketName(m_strColumnName);
    }
    const bool firstChildIsStar = !children.empty() && children[0]->text == u"*";
    if (!m_strTableName.empty()) {
        if (children.empty()) return text == u"*" ? BracketName(m_strTableName) + u".*" : BracketName(m_strTableName);
        return firstChildIsStar ? BracketName(m_strTableName) + u".*" : std::u16string();
    }
    std::u16string out = text.empty() ? std::u16string() : zv::Format(u" %s ", text);
    if (firstChildIsStar) out = u"*";
    return out;
}

// ---- references by alias ----

CZVMSSQLAzureSelectItemAlias::CZVMSSQLAzureSelectItemAlias() {
    kind = siAlias;
    openQuote = u" ";
    closeQuote = u" ";
}

CZVMSSQLAzureSelectItemAlias::CZVMSSQLAzureSelectItemAlias(const CZVMSSQLAzureSelectItemAlias& other)
    : SelectItemField(other) {
    kind = siAlias;
    openQuote = u" ";
    closeQuote = u" ";
}

CZVMSSQLAzureSelectItemAlias& CZVMSSQLAzureSelectItemAlias::operator=(const CZVMSSQLAzureSelectItemAlias& other) {
    if (this != &other) {
        SelectItemField::operator=(other);
        kind = siAlias;
        openQuote = u" ";
        closeQuote = u" ";
    }
    return *this;
}

CZVMSSQLAzureSelectItemAlias::~CZVMSSQLAzureSelectItemAlias() = default;

SelectItem* CZVMSSQLAzureSelectItemAlias::Clone() const {
    auto* copy = new CZVMSSQLAzureSelectItemAlias(*this);
    copy->kind = siAlias;
    return copy;
}

std::u16string CZVMSSQLAzureSelectItemAlias::Build() {
    using zv::BracketName;
    if (!children.empty()) return children[0]->Build();
    if (!m_strSourceTable.empty()) return BracketName(m_strSourceTable) + u"." + BracketName(m_strColumnAlias);
    if (!m_strTableAlias.empty()) return BracketName(m_strTableAlias) + u"." + BracketName(m_strColumnAlias);
    return BracketName(m_strColumnAlias);
}
