#include "dialect/CZVMSSQLAzureFieldInfo.h"

#include <cstdlib>
#include <string>

#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/CZVDateTime.h"
#include "frame/ZVString.h"
#include "model/CZVDatabaseInfo.h"
#include "model/CZVIndexInfo.h"
#include "model/CZVTableInfo.h"

namespace {

// How HaveLength normalises the stored length of a type.
enum LengthRule {
    lrKeep,          // unchanged
    lrZeroTo4000,    // 0 or less becomes 4000
    lrClamp4000,     // 0 or less, or more than 4000, becomes 4000
    lrClamp8000,     // 0 or less, or more than 8000, becomes 8000
};

struct TypeEntry {
    const char16_t* name;
    DataTypes dataType;
    int haveLength;
    LengthRule rule;
    int alwaysScale;
};

const TypeEntry kTypes[] = {
    {u"CHAR", dtString, 1, lrZeroTo4000, 0},
    {u"VARCHAR", dtString, 1, lrKeep, 0},
    {u"NCHAR", dtString, 1, lrZeroTo4000, 0},
    {u"NVARCHAR", dtString, 1, lrKeep, 0},
    {u"TEXT", dtString, 0, lrClamp4000, 0},
    {u"NTEXT", dtString, 0, lrClamp4000, 0},
    {u"XML", dtString, 0, lrKeep, 0},
    {u"BINARY", dtBinary, 1, lrClamp8000, 0},
    {u"VARBINARY", dtBinary, 1, lrKeep, 0},
    {u"VARBINARY(MAX)", dtBinary, 0, lrKeep, 0},
    {u"IMAGE", dtBinary, 0, lrKeep, 0},
    {u"SQL_VARIANT", dtBinary, 0, lrKeep, 0},
    {u"DECIMAL", dtNumber, 1, lrKeep, 1},
    {u"NUMERIC", dtNumber, 1, lrKeep, 1},
    {u"COUNTER", dtNumber, 0, lrKeep, 0},
    {u"BIGINT", dtNumber, 0, lrKeep, 0},
    {u"INT", dtNumber, 0, lrKeep, 0},
    {u"SMALLINT", dtNumber, 0, lrKeep, 0},
    {u"TINYINT", dtNumber, 0, lrKeep, 0},
    {u"FLOAT", dtNumber, 0, lrKeep, 0},
    {u"REAL", dtNumber, 0, lrKeep, 0},
    {u"MONEY", dtNumber, 0, lrKeep, 0},
    {u"SMALLMONEY", dtNumber, 0, lrKeep, 0},
    {u"BIT", dtBoolean, 0, lrKeep, 0},
    {u"DATETIME2", dtDateTime, 0, lrKeep, 0},
    {u"DATETIME", dtDateTime, 0, lrKeep, 0},
    {u"SMALLDATETIME", dtDateTime, 0, lrKeep, 0},
    {u"TIME", dtDateTime, 0, lrKeep, 0},
    {u"TIMESTAMP", dtDateTime, 0, lrKeep, 0},
    {u"DATE", dtDateTime, 0, lrKeep, 0},
};

const TypeEntry* FindType(const std::u16string& sqlType) {
    for (const TypeEntry& e : kTypes) {
        if (zv::EqualsNoCase(sqlType, e.name)) return &e;
    }
    return nullptr;
}

bool IsType(const std::u16string& sqlType, const char16_t* name) { return zv::EqualsNoCase(sqlType, name); }

bool IsDecimal(const std::u16string& sqlType) { return IsType(sqlType, u"DECIMAL") || IsType(sqlType, u"NUMERIC"); }

// The leading number of a text (white space, sign, digits, fraction,
// exponent), 0 when there is none.
double LeadingNumber(const std::u16string& text) {
    std::string s;
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
    auto digit = [&](size_t k) { return k < text.size() && text[k] >= u'0' && text[k] <= u'9'; };
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) s.push_back(static_cast<char>(text[i++]));
    size_t digits = 0;
    while (digit(i)) { s.push_back(static_cast<char>(text[i++])); ++digits; }
    if (i < text.size() && text[i] == u'.') {
        s.push_back('.');
        ++i;
        while (digit(i)) { s.push_back(static_cast<char>(text[i++])); ++digits; }
    }
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        size_t k = i + 1;
        std::string e = "e";
        if (k < text.size() && (text[k] == u'+' || text[k] == u'-')) e.push_back(static_cast<char>(text[k++]));
        if (digit(k)) {
            while (digit(k)) e.push_back(static_cast<char>(text[k++]));
            s += e;
        }
    }
    return std::strtod(s.c_str(), nullptr);
}

// One Transact-SQL text literal ('...' or N'...', quotes doubled inside)
// that makes up the whole text; false when the text is anything else.
bool ParseSingleLiteral(const std::u16string& text, std::u16string& content) {
    size_t i = 0;
    if (i < text.size() && (text[i] == u'N' || text[i] == u'n')) ++i;
    if (i >= text.size() || text[i] != u'\'') return false;
    ++i;
    std::u16string out;
    if (!zv::ReadQuoted(text, i, u'\'', out) || i != text.size()) return false;
    content = out;
    return true;
}

// A type text that can stand in a column clause as it is: a name of letters,
// digits, "_", "." and blanks, optionally followed by one parenthesised list
// of digits, commas and blanks or MAX, as in decimal(10,2) or varchar(max).
bool IsPlainTypeText(const std::u16string& t) {
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; };
    auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    size_t i = 0;
    if (t.empty() || !letter(t[0])) return false;
    while (i < t.size() && (letter(t[i]) || digit(t[i]) || t[i] == u'.' || t[i] == u' ')) ++i;
    if (i == t.size()) return true;
    if (t[i] != u'(' || t.back() != u')') return false;
    const std::u16string inner = zv::Trim(std::u16string_view(t).substr(i + 1, t.size() - i - 2));
    if (zv::EqualsNoCase(inner, u"MAX")) return true;
    for (char16_t c : inner) {
        if (!digit(c) && c != u',' && c != u' ') return false;
    }
    return true;
}

// SQL Server's unseparated date form yyyymmdd (with an optional time after a
// blank or T), as catalogs return defaults such as ('20200101'), rewritten
// as yyyy-mm-dd for the date parser; any other text is returned unchanged.
std::u16string IsoFromCompactDate(const std::u16string& text) {
    if (text.size() < 8) return text;
    for (size_t i = 0; i < 8; ++i) {
        if (text[i] < u'0' || text[i] > u'9') return text;
    }
    if (text.size() > 8 && text[8] != u' ' && text[8] != u'T' && text[8] != u't') return text;
    return text.substr(0, 4) + u"-" + text.substr(4, 2) + u"-" + text.substr(6);
}

}  // namespace

CZVMSSQLAzureFieldInfo::CZVMSSQLAzureFieldInfo() = default;

CZVMSSQLAzureFieldInfo::CZVMSSQLAzureFieldInfo(const CZVMSSQLAzureFieldInfo& other)
    : CZVFieldInfo(other),
      m_SQLType(other.m_SQLType),
      m_SQLTypeModifiers(other.m_SQLTypeModifiers),
      m_SQLTypeValues(other.m_SQLTypeValues),
      m_SQLTypeExtra(other.m_SQLTypeExtra),
      m_SrcTypeString(other.m_SrcTypeString),
      m_length(other.m_length),
      m_scale(other.m_scale),
      m_precision(other.m_precision),
      m_autoIncrement(other.GetAutoIncrement()),
      m_nullable(other.m_nullable),
      m_default(other.m_default),
      m_fractionDigits(other.m_fractionDigits),
      m_defaultExpression(other.m_defaultExpression),
      m_defaultName(other.m_defaultName) {}

CZVMSSQLAzureFieldInfo::CZVMSSQLAzureFieldInfo(std::u16string name, std::u16string /*type*/, std::u16string extra,
                                               std::u16string defaultText, int nullable) {
    SetName(name);
    m_SQLTypeExtra = zv::ToUpper(extra);
    m_nullable = nullable;
    SetDefault(defaultText, std::u16string());
    SetSrcName(name);
    m_SrcTypeString = GetSQLTypeString();
}

CZVMSSQLAzureFieldInfo& CZVMSSQLAzureFieldInfo::operator=(const CZVMSSQLAzureFieldInfo& other) {
    if (this == &other) return *this;
    CZVFieldInfo::operator=(other);
    SetTable(other.GetTable());
    m_SQLType = other.m_SQLType;
    m_SQLTypeModifiers = other.m_SQLTypeModifiers;
    m_SQLTypeValues = other.m_SQLTypeValues;
    m_SQLTypeExtra = other.m_SQLTypeExtra;
    m_SrcTypeString = other.m_SrcTypeString;
    m_length = other.m_length;
    m_scale = other.m_scale;
    m_precision = other.m_precision;
    m_autoIncrement = other.m_autoIncrement;
    m_nullable = other.m_nullable;
    m_default = other.m_default;
    m_fractionDigits = other.m_fractionDigits;
    m_defaultExpression = other.m_defaultExpression;
    m_defaultName = other.m_defaultName;
    return *this;
}

CZVMSSQLAzureFieldInfo::~CZVMSSQLAzureFieldInfo() = default;

DBTypes CZVMSSQLAzureFieldInfo::GetDBType() const { return dbMSSQLAzure; }

CZVObjectInfo* CZVMSSQLAzureFieldInfo::Clone(int) const { return new CZVMSSQLAzureFieldInfo(*this); }

// ---- type table ----

DataTypes CZVMSSQLAzureFieldInfo::GetDataType(const std::u16string& sqlType) {
    const TypeEntry* e = FindType(sqlType);
    return e ? e->dataType : dtString;
}

DataTypes CZVMSSQLAzureFieldInfo::GetDataType() const { return GetDataType(m_SQLType); }

int CZVMSSQLAzureFieldInfo::HaveLength() const {
    const TypeEntry* e = FindType(m_SQLType);
    if (e == nullptr) return 0;
    switch (e->rule) {
    case lrZeroTo4000:
        if (m_length <= 0) m_length = 4000;
        break;
    case lrClamp4000:
        if (m_length <= 0 || m_length > 4000) m_length = 4000;
        break;
    case lrClamp8000:
        if (m_length <= 0 || m_length > 8000) m_length = 8000;
        break;
    case lrKeep:
        break;
    }
    return e->haveLength;
}

int CZVMSSQLAzureFieldInfo::NeedLength() const { return HaveLength(); }

int CZVMSSQLAzureFieldInfo::HaveScale() const { return (m_scale != 0 || IsDecimal(m_SQLType)) ? 1 : 0; }

int CZVMSSQLAzureFieldInfo::HaveDefault() const { return GetAutoIncrement() ? 0 : 1; }

// ---- accessors ----

std::u16string CZVMSSQLAzureFieldInfo::GetSQLType() const { return m_SQLType; }
void CZVMSSQLAzureFieldInfo::SetSQLType(std::u16string type) { m_SQLType = std::move(type); }
std::u16string CZVMSSQLAzureFieldInfo::GetSQLTypeExtra() const { return m_SQLTypeExtra; }
void CZVMSSQLAzureFieldInfo::SetSQLTypeExtra(std::u16string extra) { m_SQLTypeExtra = std::move(extra); }
std::u16string CZVMSSQLAzureFieldInfo::GetSQLTypeModifiers() const { return m_SQLTypeModifiers; }
void CZVMSSQLAzureFieldInfo::SetSQLTypeModifiers(std::u16string modifiers) { m_SQLTypeModifiers = std::move(modifiers); }
std::u16string CZVMSSQLAzureFieldInfo::GetSQLTypeValues() const { return std::u16string(); }
void CZVMSSQLAzureFieldInfo::SetSQLTypeValues(std::u16string values) { m_SQLTypeValues = std::move(values); }
std::u16string CZVMSSQLAzureFieldInfo::GetSrcTypeString() const { return m_SrcTypeString; }
void CZVMSSQLAzureFieldInfo::SetSrcTypeString(std::u16string text) { m_SrcTypeString = std::move(text); }
long CZVMSSQLAzureFieldInfo::GetSQLPrec() const { return m_precision; }
void CZVMSSQLAzureFieldInfo::SetSQlPrec(long precision) { m_precision = precision; }
void CZVMSSQLAzureFieldInfo::SetSQLScale(long scale) { m_scale = scale; }
long CZVMSSQLAzureFieldInfo::GetSQLScale() const { return HaveScale() ? m_scale : 0; }

long CZVMSSQLAzureFieldInfo::GetSQLLength() const {
    if (GetDataType() == dtNumber) return m_precision;
    return HaveLength() ? m_length : 0;
}

void CZVMSSQLAzureFieldInfo::SetSQLLength(long length) {
    m_length = length;
    if (GetDataType() == dtNumber) m_precision = length;
}

int CZVMSSQLAzureFieldInfo::GetNULLable() const { return m_nullable; }
void CZVMSSQLAzureFieldInfo::SetNULLable(int nullable) { m_nullable = nullable; }
int CZVMSSQLAzureFieldInfo::GetUnsigned() const { return 0; }
void CZVMSSQLAzureFieldInfo::SetUnsigned(int) {}
int CZVMSSQLAzureFieldInfo::GetAutoIncrement() const { return m_autoIncrement; }

void CZVMSSQLAzureFieldInfo::SetAutoIncrement(int flag) {
    if (flag) {
        m_SQLTypeExtra = zv::Format(u"IDENTITY(%d,%d)", m_nAutoIncrementStart, m_nAutoIncrementStep);
        m_autoIncrement = 1;
    } else {
        m_SQLTypeExtra.clear();
        m_autoIncrement = 0;
    }
}

void CZVMSSQLAzureFieldInfo::SetAutoIncrementStartValue(long start) {
    CZVFieldInfo::SetAutoIncrementStartValue(start);
    if (m_autoIncrement) SetAutoIncrement(1);
}

void CZVMSSQLAzureFieldInfo::SetAutoIncrementStepValue(long step) {
    CZVFieldInfo::SetAutoIncrementStepValue(step);
    if (m_autoIncrement) SetAutoIncrement(1);
}

// A display text: an expression or collation that cannot be written (which
// validation reports as teBadExpression) leaves the type alone in it.
void CZVMSSQLAzureFieldInfo::RefreshTypeMappedString() {
    try {
        m_strTypeMappedString = GetSQLTypeString();
    } catch (const CZVMSSQLAzureException&) {
        m_strTypeMappedString = zv::ToUpper(BuildTypeString());
    }
}

bool CZVMSSQLAzureFieldInfo::HasFractionDigits(const std::u16string& sqlType) {
    return IsType(sqlType, u"TIME") || IsType(sqlType, u"DATETIME2") || IsType(sqlType, u"DATETIMEOFFSET");
}

CZVVariant* CZVMSSQLAzureFieldInfo::GetDefault() const { return &m_default; }

std::u16string CZVMSSQLAzureFieldInfo::CorrectSQLSynonymous(std::u16string type) { return type; }

void CZVMSSQLAzureFieldInfo::ParseTypeString(std::u16string) {}

// ---- type text and column clause ----

bool CZVMSSQLAzureFieldInfo::MaxTypesAllowed() const {
    // Without the server's version the column is written for a current
    // server: a bare VARCHAR would be created with length 1.
    CZVTableInfo* table = GetTable();
    if (table == nullptr) return true;
    CZVDatabaseInfo* database = table->GetDatabase();
    if (database == nullptr) return true;
    std::u16string version = database->GetVersion();
    if (version.empty()) return true;
    return version.find(u"2000") == std::u16string::npos;
}

std::u16string CZVMSSQLAzureFieldInfo::BuildTypeString() const {
    // A type text that is not a plain type name is written as one bracketed
    // name, so that it cannot add to or end the statement.
    const std::u16string t = IsPlainTypeText(m_SQLType) || m_SQLType.empty() ? m_SQLType : zv::BracketName(m_SQLType);
    if (HaveLength()) {
        const bool maxAllowed = MaxTypesAllowed();
        if (m_length == -1 && maxAllowed) {
            if (IsType(t, u"VARBINARY")) return u"VARBINARY(MAX)";
            if (IsType(t, u"NVARCHAR")) return u"NVARCHAR(MAX)";
            if (IsType(t, u"VARCHAR")) return u"VARCHAR(MAX)";
        }
        // A length of 0 (or MAX where it cannot be written) gives the bare
        // type; a DECIMAL or NUMERIC with a precision still writes it.
        if (m_length < 1 && !(IsDecimal(t) && m_precision != 0)) return t;
        if (maxAllowed) {
            if (IsType(t, u"NVARCHAR") && m_length > 4000) {
                m_length = -1;
                return u"NVARCHAR(MAX)";
            }
            if (IsType(t, u"VARCHAR") && m_length >= 8000) {
                m_length = -1;
                return u"VARCHAR(MAX)";
            }
            if (IsType(t, u"VARBINARY") && m_length > 8000) {
                m_length = -1;
                return u"VARBINARY(MAX)";
            }
        }
        if (IsDecimal(t) && m_precision != 0) return t + zv::Format(u"(%d,%d)", m_precision, GetSQLScale());
        return t + zv::Format(u"(%d)", m_length);
    }
    if (IsDecimal(GetSQLType()) && m_precision != 0) return t + zv::Format(u"(%d,%d)", m_precision, GetSQLScale());
    if (HasFractionDigits(t) && m_fractionDigits >= 0 && m_fractionDigits <= 7) {
        return t + zv::Format(u"(%d)", m_fractionDigits);
    }
    return t;
}

// A computed column is its expression (SQL Server takes no type, default or
// identity there); a stored one has the type, the collation when it is not
// the database's, NULL or NOT NULL, the default and the identity.
std::u16string CZVMSSQLAzureFieldInfo::GetSQLTypeString() const {
    const std::u16string what = u"column " + GetName();
    if (GetComputed()) {
        std::u16string s = u"AS (" + zv::CheckedExpression(m_strComputedDefinition, what) + u")";
        if (m_nPersisted) s += GetNULLable() ? u" PERSISTED " : u" PERSISTED NOT NULL ";
        return s + u" ";
    }
    std::u16string s = zv::ToUpper(BuildTypeString());
    if (!m_strCollation.empty()) {
        if (!zv::IsPlainIdentifier(m_strCollation)) {
            throw CZVMSSQLAzureException(u"The collation of column " + GetName() + u" is no collation name: " +
                                             m_strCollation,
                                         0);
        }
        s += u" COLLATE " + m_strCollation;
    }
    if (!GetAutoIncrement()) s += GetNULLable() ? u" NULL " : u" NOT NULL ";
    if (HaveDefault() && !m_defaultExpression.empty()) {
        if (!m_defaultName.empty()) s += u" CONSTRAINT " + zv::BracketName(m_defaultName);
        s += u" DEFAULT " + zv::CheckedExpression(m_defaultExpression, u"the default of " + what);
    } else if (HaveDefault() && !m_default.IsNull()) {
        s += u" DEFAULT ";
        s += FormatSQLValue(&m_default, m_SQLType, 1);
    }
    if (GetAutoIncrement()) s += zv::Format(u" IDENTITY(%d,%d) ", m_nAutoIncrementStart, m_nAutoIncrementStep);
    return s;
}

// ---- defaults ----

void CZVMSSQLAzureFieldInfo::SetDefaultFromText(const std::u16string& text) {
    const DataTypes type = GetDataType();
    if (text == u"NULL") {
        m_default = CZVVariant();
        m_default.SetType(type);
        return;
    }
    m_default = CZVVariant(text, type);
}

namespace {

// The value text of a default: the text without its outer parentheses, and
// a literal cast to a type (CAST(('none') AS nvarchar(4))) read as the
// literal.
std::u16string DefaultValueText(const std::u16string& definition) {
    std::u16string text = zv::WithoutOuterParentheses(definition);
    const std::u16string upper = zv::ToUpper(text);
    if (upper.rfind(u"CAST(", 0) == 0 && text.back() == u')') {
        const std::size_t as = upper.rfind(u" AS ");
        if (as != std::u16string::npos) {
            const std::u16string inner = zv::WithoutOuterParentheses(std::u16string_view(text).substr(5, as - 5));
            std::u16string literal;
            if (ParseSingleLiteral(inner, literal) || zv::IsPlainNumber(inner)) return inner;
        }
    }
    return text;
}

}  // namespace

bool CZVMSSQLAzureFieldInfo::IsNormalisableDefault(const std::u16string& definition) {
    const std::u16string text = DefaultValueText(definition);
    std::u16string literal;
    return ParseSingleLiteral(text, literal) || zv::IsPlainNumber(text) || zv::EqualsNoCase(text, u"NULL") ||
           zv::IsClockFunction(text) || zv::IsGuidFunction(text);
}

void CZVMSSQLAzureFieldInfo::SetServerDefault(const std::u16string& definition) {
    if (IsNormalisableDefault(definition)) {
        SetDefault(DefaultValueText(definition), std::u16string());
    } else {
        SetDefault(static_cast<CZVVariant*>(nullptr), std::u16string());
    }
    m_defaultExpression = definition;
}

void CZVMSSQLAzureFieldInfo::SetDefault(std::u16string value, std::u16string /*type*/) {
    m_defaultExpression.clear();
    m_defaultName.clear();
    std::u16string text = std::move(value);
    // Parentheses around the expression, as catalogs return defaults.
    size_t first = text.find_first_not_of(u'(');
    text = first == std::u16string::npos ? std::u16string() : text.substr(first);
    size_t last = text.find_last_not_of(u')');
    text = last == std::u16string::npos ? std::u16string() : text.substr(0, last + 1);
    if (!text.empty() && text.rfind(u'(') == text.size() - 1) text += u')';

    // A single quoted literal such as N'O''Neil' is the text O'Neil.
    std::u16string literal;
    const bool isLiteral = ParseSingleLiteral(text, literal);
    if (isLiteral) {
        text = literal;
    } else {
        if (zv::EqualsNoCase(text, u"N''")) text.clear();
        first = text.find_first_not_of(u'\'');
        text = first == std::u16string::npos ? std::u16string() : text.substr(first);
        last = text.find_last_not_of(u'\'');
        text = last == std::u16string::npos ? std::u16string() : text.substr(0, last + 1);
    }

    const DataTypes type = GetDataType();
    switch (type) {
    case dtBinary:
        m_default = CZVVariant();
        m_default.SetType(type);
        return;
    case dtString: {
        if (text.find(u"GPS") != std::u16string::npos && text.find(u"AS") != std::u16string::npos) {
            size_t p = text.find(u"AS");
            text.erase(0, std::min(text.size(), p + 4));
            size_t q = text.rfind(u'\'');
            if (q == std::u16string::npos) text.clear();
            else text.erase(q);
        }
        long length = GetSQLLength();
        if (length > 0 && static_cast<size_t>(length) < text.size()) {
            if (text.find(u"CONVERT([") != std::u16string::npos) {
                m_default = CZVVariant();
                m_default.SetType(type);
                return;
            }
            text.resize(static_cast<size_t>(length));
        }
        break;
    }
    case dtNumber:
    case dtBoolean:
        // Other systems write boolean defaults as words (true, FALSE).
        if (type == dtBoolean && zv::EqualsNoCase(zv::Trim(text), u"true")) {
            text = u"1";
        } else if (LeadingNumber(text) == 0.0) {
            if (text.empty()) {
                m_default = CZVVariant();
                m_default.SetType(type);
                return;
            }
            text = u"0";
        }
        break;
    case dtDateTime: {
        if (text.empty()) {
            m_default = CZVVariant();
            m_default.SetType(type);
            return;
        }
        if (text == u"0000-00-00 00:00:00" || text == u"0000-00-00" || text == u"00:00:00") {
            text = u"1753-01-01 00:00:00";
        } else if (zv::EqualsNoCase(text, u"CURRENT_TIMESTAMP")) {
            text = u"getdate()";
        } else if (!zv::IsClockFunction(text)) {
            CZVDateTime date;
            if (!date.ParseDateTime(IsoFromCompactDate(text)) || date.GetStatus() != CZVDateTime::dtsValid || date.GetYear() < 1753) {
                m_default = CZVVariant(CZVDateTime(1753, 1, 1, 0, 0, 0), dtDateTime);
                return;
            }
        }
        break;
    }
    default:
        break;
    }
    if (isLiteral) {
        // A quoted literal is that text, even when it reads NULL.
        m_default = CZVVariant(text, type);
        return;
    }
    SetDefaultFromText(text);
}

void CZVMSSQLAzureFieldInfo::SetDefault(CZVVariant* value, std::u16string /*type*/) {
    m_defaultExpression.clear();
    m_defaultName.clear();
    if (value != nullptr && !value->IsNull()) {
        SetDefault(value->GetStringValue(), std::u16string());
        return;
    }
    m_default = CZVVariant();
    m_default.SetType(GetDataType());
}

// ---- validation and comparison ----

ZVTypeErrors CZVMSSQLAzureFieldInfo::GetCorrect() {
    CZVTableInfo* table = GetTable();
    if (table != nullptr) {
        CZVDatabaseInfo* database = table->GetDatabase();
        if (database != nullptr) {
            const std::u16string garbage = database->GetGarbageSymbols();
            if (!garbage.empty() && GetName().find_first_of(garbage) != std::u16string::npos) return teBadName;
        }
        if ((GetComputed() && !zv::IsSingleExpression(m_strComputedDefinition)) ||
            (!m_defaultExpression.empty() && !zv::IsSingleExpression(m_defaultExpression)) ||
            (!m_strCollation.empty() && !zv::IsPlainIdentifier(m_strCollation))) {
            return teBadExpression;
        }
        if (table->GetCopyStructure() && GetAutoIncrement()) {
            bool indexed = false;
            for (CZVIndexInfo* index : table->indexes) {
                if (index != nullptr && index->GetSelected() && index->GetColumnByID(GetID()) != nullptr) {
                    indexed = true;
                    break;
                }
            }
            if (!indexed) return teAutoIncrementNotIndexed;
        }
        if (table->GetOverwriteTable() == 0 && table->GetSelected() && !GetNULLable() && !GetSelected() &&
            m_default.IsNull()) {
            return teRequiredColumnNotSelected;
        }
    }
    ZVTypeErrors stored = CZVObjectInfo::GetCorrect();
    return static_cast<int>(stored) < 0 ? teNone : stored;
}

bool CZVMSSQLAzureFieldInfo::operator==(CZVObjectInfo& other) {
    if (other.GetDBType() != dbMSSQLAzure) return false;
    CZVFieldInfo* o = dynamic_cast<CZVFieldInfo*>(&other);
    if (o == nullptr) return false;
    if (GetName() != o->GetName()) return false;
    if (!zv::EqualsNoCase(GetSQLType(), o->GetSQLType())) return false;
    if (GetNULLable() != o->GetNULLable() || GetUnsigned() != o->GetUnsigned() ||
        GetAutoIncrement() != o->GetAutoIncrement()) {
        return false;
    }
    auto* azure = dynamic_cast<CZVMSSQLAzureFieldInfo*>(o);
    if (azure != nullptr && !zv::EqualsNoCase(GetSQLTypeModifiers(), azure->GetSQLTypeModifiers())) return false;
    if (o->HaveLength() && GetSQLLength() != o->GetSQLLength()) return false;
    if (o->HaveScale() && GetSQLScale() != o->GetSQLScale()) return false;
    if (o->HaveDefault()) {
        CZVVariant* mine = GetDefault();
        CZVVariant* theirs = o->GetDefault();
        if (mine == nullptr || theirs == nullptr) return mine == theirs;
        if (*mine != *theirs) return false;
    }
    return true;
}

bool CZVMSSQLAzureFieldInfo::operator!=(CZVObjectInfo& other) { return !(*this == other); }
