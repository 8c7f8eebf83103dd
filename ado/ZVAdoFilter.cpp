// Recordset filter expressions: parsing a filter text and testing rows against it.
#include "ado/ZVAdoFilter.h"

#include <cmath>
#include <cstdio>

#include "ado/ZVAdoImpl.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

enum class Op { kEq, kNe, kLt, kGt, kLe, kGe, kLike };

enum class ColumnKind { kText, kNumber, kDate, kBool, kOther };

ColumnKind KindOf(DataTypeEnum t) {
    switch (t) {
    case adTinyInt: case adSmallInt: case adInteger: case adBigInt: case adUnsignedTinyInt: case adUnsignedSmallInt:
    case adUnsignedInt: case adUnsignedBigInt: case adSingle: case adDouble: case adCurrency: case adDecimal:
    case adNumeric: case adVarNumeric:
        return ColumnKind::kNumber;
    case adDate: case adDBDate: case adDBTime: case adDBTimeStamp: case adFileTime:
        return ColumnKind::kDate;
    case adBoolean:
        return ColumnKind::kBool;
    case adBSTR: case adChar: case adVarChar: case adLongVarChar: case adWChar: case adVarWChar: case adLongVarWChar:
    case adGUID: case adVariant: case adEmpty:
        return ColumnKind::kText;
    default:
        return ColumnKind::kOther;
    }
}

struct Literal {
    enum Kind { kString, kNumber, kDate, kNull } kind = kString;
    std::u16string text;  // as written (string content, number text)
};

}  // namespace

struct AdoFilter::Node {
    enum Kind { kAnd, kOr, kCompare } kind = kCompare;
    // The operands of AND and OR: a chain "a AND b AND ..." is one node with
    // one child per operand, so neither evaluation nor destruction recurses
    // along a chain (a filter of 24,000 ANDs once overflowed the stack).
    std::vector<std::unique_ptr<Node>> children;
    // comparison
    std::size_t column = 0;
    ColumnKind columnKind = ColumnKind::kText;
    Op op = Op::kEq;
    bool isNullTest = false;
    std::u16string text;   // text comparand or LIKE pattern
    double number = 0;     // number, date or bool comparand

    bool Matches(const ProviderRow& row) const;
};

AdoFilter::~AdoFilter() = default;

namespace {

bool Compare(int c, Op op) {
    switch (op) {
    case Op::kEq: return c == 0;
    case Op::kNe: return c != 0;
    case Op::kLt: return c < 0;
    case Op::kGt: return c > 0;
    case Op::kLe: return c <= 0;
    case Op::kGe: return c >= 0;
    default: return false;
    }
}

}  // namespace

bool LikeMatch(std::u16string_view text, std::u16string_view pattern) {
    const std::u16string t = ToLower(text), p = ToLower(pattern);
    // Greedy wildcard matching with backtracking to the last star.
    std::size_t ti = 0, pi = 0, star = std::u16string::npos, mark = 0;
    while (ti < t.size()) {
        if (pi < p.size() && (p[pi] == u'*' || p[pi] == u'%')) {
            star = pi++;
            mark = ti;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++pi;
            ++ti;
        } else if (star != std::u16string::npos) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && (p[pi] == u'*' || p[pi] == u'%')) ++pi;
    return pi == p.size();
}

bool AdoFilter::Node::Matches(const ProviderRow& row) const {
    if (kind == kAnd) {
        for (const auto& c : children)
            if (!c->Matches(row)) return false;
        return true;
    }
    if (kind == kOr) {
        for (const auto& c : children)
            if (c->Matches(row)) return true;
        return false;
    }
    const ZVAdoValue& v = row[column];
    const bool isNull = v.IsEmptyOrNull();
    if (isNullTest) return op == Op::kEq ? isNull : !isNull;
    if (isNull) return false;
    try {
        switch (columnKind) {
        case ColumnKind::kText: {
            const std::u16string s = v.ToString();
            if (op == Op::kLike) return LikeMatch(s, text);
            return Compare(CompareNoCase(s, text), op);
        }
        case ColumnKind::kNumber:
        case ColumnKind::kDate:
        case ColumnKind::kBool: {
            if (op == Op::kLike) return LikeMatch(v.ToString(), text);
            double d = 0;
            if (columnKind == ColumnKind::kBool) d = v.ToBool() ? 1 : 0;
            else if (v.Type() == VT_DATE) d = v.GetDate();
            else d = v.ToDouble();
            if (columnKind == ColumnKind::kBool) return Compare(d == number ? 0 : (d < number ? -1 : 1), op);
            return Compare(d < number ? -1 : (d > number ? 1 : 0), op);
        }
        default:
            return false;
        }
    } catch (const CZVComError&) {
        return false;  // a value that cannot take part in the comparison does not match
    }
}

namespace {

// "m/d/yyyy" with an optional time, the form #date# literals of filters
// are customarily written in.
bool ParseUsDate(const std::u16string& text, double& out) {
    const std::u16string t = Trim(text);
    std::size_t i = 0;
    int part[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const std::size_t start = i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && i - start < 4) part[k] = part[k] * 10 + (t[i++] - u'0');
        if (i == start) return false;
        if (k < 2) {
            if (i >= t.size() || t[i] != u'/') return false;
            ++i;
        } else if (i - start != 4) {
            return false;
        }
    }
    OleDateParts p;
    p.month = part[0];
    p.day = part[1];
    p.year = part[2];
    double day = 0;
    if (!OleDateFromParts(p, day)) return false;
    if (i == t.size()) {
        out = day;
        return true;
    }
    // The time, through the ISO reader.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return ParseOleDate(FromAscii(buf) + t.substr(i), out);
}

constexpr int kMaxFilterNesting = 128;

class Parser {
public:
    Parser(const std::u16string& text, const std::vector<ProviderColumn>& columns) : s(text), cols(columns) {}

    std::unique_ptr<AdoFilter::Node> ParseAll() {
        auto n = ParseOr();
        SkipBlanks();
        if (i != s.size()) Fail(Format(u"unexpected text at position %d", static_cast<int>(i + 1)));
        return n;
    }

private:
    const std::u16string& s;
    const std::vector<ProviderColumn>& cols;
    std::size_t i = 0;
    int depth = 0;  // parentheses open at i

    [[noreturn]] void Fail(const std::u16string& what) {
        ThrowAdo(adErrInvalidArgument, Format(u"The filter \"%s\" cannot be used: %s.", s, what));
    }

    void SkipBlanks() {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n')) ++i;
    }

    static bool IsWordChar(char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'@' || c == u'#' || c == u'$' || c > 0x7F;
    }

    bool Keyword(const char16_t* word) {
        SkipBlanks();
        const std::u16string_view w(word);
        if (s.size() - i < w.size()) return false;
        if (!EqualsNoCase(std::u16string_view(s).substr(i, w.size()), w)) return false;
        if (i + w.size() < s.size() && IsWordChar(s[i + w.size()])) return false;
        i += w.size();
        return true;
    }

    // Operands joined by one keyword; a single operand stands for itself.
    template <typename Operand>
    std::unique_ptr<AdoFilter::Node> ParseChain(AdoFilter::Node::Kind kind, const char16_t* keyword, Operand operand) {
        auto first = (this->*operand)();
        if (!Keyword(keyword)) return first;
        auto n = std::make_unique<AdoFilter::Node>();
        n->kind = kind;
        n->children.push_back(std::move(first));
        do n->children.push_back((this->*operand)());
        while (Keyword(keyword));
        return n;
    }

    std::unique_ptr<AdoFilter::Node> ParseOr() { return ParseChain(AdoFilter::Node::kOr, u"OR", &Parser::ParseAnd); }

    std::unique_ptr<AdoFilter::Node> ParseAnd() {
        return ParseChain(AdoFilter::Node::kAnd, u"AND", &Parser::ParseFactor);
    }

    std::unique_ptr<AdoFilter::Node> ParseFactor() {
        SkipBlanks();
        if (i < s.size() && s[i] == u'(') {
            // Each level costs a few stack frames here and one in Matches:
            // about 2,750 levels overflowed the stack of a sanitized build.
            if (++depth > kMaxFilterNesting)
                Fail(Format(u"parentheses are nested more than %d levels deep", kMaxFilterNesting));
            ++i;
            auto n = ParseOr();
            SkipBlanks();
            if (i >= s.size() || s[i] != u')') Fail(u"a closing parenthesis is missing");
            ++i;
            --depth;
            return n;
        }
        return ParseComparison();
    }

    std::u16string FieldName() {
        SkipBlanks();
        std::u16string name;
        if (i < s.size() && s[i] == u'[') {
            ++i;
            if (!ReadQuoted(s, i, u']', name)) Fail(u"a field name in brackets is not closed");
            return name;
        }
        while (i < s.size() && IsWordChar(s[i])) name += s[i++];
        if (name.empty()) {
            if (i >= s.size()) Fail(u"a field name is missing at the end");
            Fail(Format(u"a field name is expected at position %d", static_cast<int>(i + 1)));
        }
        return name;
    }

    Op Operator() {
        SkipBlanks();
        auto at = [&](const char16_t* t) {
            std::u16string_view w(t);
            if (s.compare(i, w.size(), w.data(), w.size()) == 0) {
                i += w.size();
                return true;
            }
            return false;
        };
        if (at(u"<=")) return Op::kLe;
        if (at(u">=")) return Op::kGe;
        if (at(u"<>")) return Op::kNe;
        if (at(u"=")) return Op::kEq;
        if (at(u"<")) return Op::kLt;
        if (at(u">")) return Op::kGt;
        if (Keyword(u"LIKE")) return Op::kLike;
        Fail(Format(u"a comparison operator (= < > <= >= <> LIKE) is expected at position %d", static_cast<int>(i + 1)));
    }

    Literal Value() {
        SkipBlanks();
        Literal lit;
        if (i >= s.size()) Fail(u"a value is missing at the end");
        if (s[i] == u'\'') {
            ++i;
            if (!ReadQuoted(s, i, u'\'', lit.text)) Fail(u"a quoted value is not closed");
            return lit;
        }
        if (s[i] == u'#') {
            ++i;
            while (true) {
                if (i >= s.size()) Fail(u"a #date# value is not closed");
                if (s[i] == u'#') {
                    ++i;
                    break;
                }
                lit.text += s[i++];
            }
            lit.kind = Literal::kDate;
            return lit;
        }
        if (Keyword(u"NULL")) {
            lit.kind = Literal::kNull;
            return lit;
        }
        if (Keyword(u"TRUE") || Keyword(u"FALSE")) {
            lit.kind = Literal::kNumber;
            lit.text = (s[i - 1] == u'e' || s[i - 1] == u'E') && (s[i - 2] == u's' || s[i - 2] == u'S') ? u"0" : u"1";
            return lit;
        }
        const std::size_t start = i;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) ++i;
        while (i < s.size() && ((s[i] >= u'0' && s[i] <= u'9') || s[i] == u'.' || s[i] == u'e' || s[i] == u'E' ||
                                ((s[i] == u'-' || s[i] == u'+') && (s[i - 1] == u'e' || s[i - 1] == u'E'))))
            ++i;
        lit.text = s.substr(start, i - start);
        lit.kind = Literal::kNumber;
        double d = 0;
        if (lit.text.empty() || !ParseNumber(lit.text, d))
            Fail(Format(u"a value ('text', #date#, a number or NULL) is expected at position %d",
                        static_cast<int>(start + 1)));
        return lit;
    }

    static bool ParseNumber(const std::u16string& text, double& out) {
        try {
            out = ZVAdoValue(text).ChangeType(VT_R8).GetR8();
            return std::isfinite(out);
        } catch (const CZVComError&) {
            return false;
        }
    }

    std::unique_ptr<AdoFilter::Node> ParseComparison() {
        const std::u16string field = FieldName();
        long column = -1;
        for (std::size_t c = 0; c < cols.size(); ++c)
            if (EqualsNoCase(cols[c].name, field)) {
                column = static_cast<long>(c);
                break;
            }
        if (column < 0) Fail(Format(u"the recordset has no field \"%s\"", field));
        const Op op = Operator();
        const Literal lit = Value();
        auto n = std::make_unique<AdoFilter::Node>();
        n->column = static_cast<std::size_t>(column);
        n->op = op;
        n->columnKind = KindOf(cols[column].type);
        if (lit.kind == Literal::kNull) {
            if (op != Op::kEq && op != Op::kNe) Fail(u"NULL can only be compared with = or <>");
            n->isNullTest = true;
            return n;
        }
        if (op == Op::kLike) {
            if (lit.kind != Literal::kString) Fail(u"LIKE needs a quoted pattern");
            if (n->columnKind == ColumnKind::kOther) Fail(Format(u"the field \"%s\" cannot be compared", field));
            n->text = lit.text;
            return n;
        }
        switch (n->columnKind) {
        case ColumnKind::kText:
            n->text = lit.text;
            break;
        case ColumnKind::kNumber:
            if (lit.kind == Literal::kDate || !ParseNumber(lit.text, n->number))
                Fail(Format(u"the field \"%s\" is a number and cannot be compared with '%s'", field, lit.text));
            break;
        case ColumnKind::kDate:
            if (lit.kind == Literal::kNumber) {
                ParseNumber(lit.text, n->number);
            } else if (!ParseOleDate(lit.text, n->number) && !ParseUsDate(lit.text, n->number)) {
                Fail(Format(u"\"%s\" is not a date", lit.text));
            }
            break;
        case ColumnKind::kBool: {
            const std::u16string t = Trim(lit.text);
            if (EqualsNoCase(t, u"true") || t == u"-1" || t == u"1") n->number = 1;
            else if (EqualsNoCase(t, u"false") || t == u"0") n->number = 0;
            else Fail(Format(u"the field \"%s\" is a boolean and cannot be compared with '%s'", field, lit.text));
            if (op != Op::kEq && op != Op::kNe) Fail(u"a boolean field can only be compared with = or <>");
            break;
        }
        default:
            Fail(Format(u"the field \"%s\" cannot be compared", field));
        }
        return n;
    }
};

}  // namespace

std::shared_ptr<AdoFilter> AdoFilter::Parse(const std::u16string& text, const std::vector<ProviderColumn>& columns) {
    Parser p(text, columns);
    auto f = std::make_shared<AdoFilter>();
    f->m_root = p.ParseAll();
    return f;
}

bool AdoFilter::Matches(const ProviderRow& row) const { return m_root->Matches(row); }

}  // namespace zv
