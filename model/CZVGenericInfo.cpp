#include "model/CZVGenericInfo.h"

#include "frame/ZVString.h"

// ---- CZVGenericFieldInfo ----

CZVGenericFieldInfo::CZVGenericFieldInfo() = default;

CZVGenericFieldInfo::CZVGenericFieldInfo(const CZVGenericFieldInfo& other)
    : CZVFieldInfo(other),
      m_strSQLType(other.m_strSQLType),
      m_strSrcTypeString(other.m_strSrcTypeString),
      m_nSQLLength(other.m_nSQLLength),
      m_nSQLScale(other.m_nSQLScale),
      m_pDefault(other.m_pDefault ? new CZVVariant(*other.m_pDefault) : nullptr),
      m_nNULLable(other.m_nNULLable),
      m_nUnsigned(other.m_nUnsigned),
      m_nAutoIncrement(other.m_nAutoIncrement) {}

CZVGenericFieldInfo& CZVGenericFieldInfo::operator=(const CZVGenericFieldInfo& other) {
    if (this == &other) return *this;
    CZVFieldInfo::operator=(other);
    m_strSQLType = other.m_strSQLType;
    m_strSrcTypeString = other.m_strSrcTypeString;
    m_nSQLLength = other.m_nSQLLength;
    m_nSQLScale = other.m_nSQLScale;
    CZVVariant* copy = other.m_pDefault ? new CZVVariant(*other.m_pDefault) : nullptr;
    delete m_pDefault;
    m_pDefault = copy;
    m_nNULLable = other.m_nNULLable;
    m_nUnsigned = other.m_nUnsigned;
    m_nAutoIncrement = other.m_nAutoIncrement;
    return *this;
}

CZVGenericFieldInfo::~CZVGenericFieldInfo() { delete m_pDefault; }

CZVObjectInfo* CZVGenericFieldInfo::Clone(int /*flag*/) const { return new CZVGenericFieldInfo(*this); }

bool CZVGenericFieldInfo::operator==(CZVObjectInfo& other) {
    auto* field = dynamic_cast<CZVGenericFieldInfo*>(&other);
    if (!field) return false;
    if (field == this) return true;
    bool sameDefault = (!m_pDefault && !field->m_pDefault) ||
                       (m_pDefault && field->m_pDefault && *m_pDefault == *field->m_pDefault);
    return m_strID == field->m_strID && m_strName == field->m_strName && m_strSrcName == field->m_strSrcName &&
           m_strSQLType == field->m_strSQLType && m_nSQLLength == field->m_nSQLLength &&
           m_nSQLScale == field->m_nSQLScale && m_nNULLable == field->m_nNULLable &&
           m_nUnsigned == field->m_nUnsigned && m_nAutoIncrement == field->m_nAutoIncrement && sameDefault;
}

bool CZVGenericFieldInfo::operator!=(CZVObjectInfo& other) { return !(*this == other); }

int CZVGenericFieldInfo::HaveLength() const { return m_nSQLLength >= 0 ? 1 : 0; }
int CZVGenericFieldInfo::NeedLength() const { return m_nSQLLength > 0 ? 1 : 0; }
int CZVGenericFieldInfo::HaveScale() const { return m_nSQLScale > 0 ? 1 : 0; }
int CZVGenericFieldInfo::HaveDefault() const { return m_nAutoIncrement ? 0 : 1; }

std::u16string CZVGenericFieldInfo::GetSQLTypeString() const {
    std::u16string text = m_strSQLType;
    if (m_nSQLLength > 0) {
        if (m_nSQLScale > 0)
            text += zv::Format(u"(%d,%d)", m_nSQLLength, m_nSQLScale);
        else
            text += zv::Format(u"(%d)", m_nSQLLength);
    }
    if (m_nUnsigned) text += u" UNSIGNED";
    if (!m_nNULLable) text += u" NOT NULL";
    if (m_pDefault && !m_pDefault->IsNull()) {
        CZVVariant value(*m_pDefault);
        text += u" DEFAULT " + value.GetStringValue();
    }
    if (m_nAutoIncrement) text += u" AUTO_INCREMENT";
    return text;
}

std::u16string CZVGenericFieldInfo::GetSrcTypeString() const { return m_strSrcTypeString; }
void CZVGenericFieldInfo::SetSrcTypeString(std::u16string text) { m_strSrcTypeString = std::move(text); }
DataTypes CZVGenericFieldInfo::GetDataType() const { return GetStoredDataType(); }
void CZVGenericFieldInfo::SetDataType(DataTypes type) { SetStoredDataType(type); }
std::u16string CZVGenericFieldInfo::GetSQLType() const { return m_strSQLType; }
long CZVGenericFieldInfo::GetSQLLength() const { return m_nSQLLength; }
long CZVGenericFieldInfo::GetSQLScale() const { return m_nSQLScale; }
CZVVariant* CZVGenericFieldInfo::GetDefault() const { return m_pDefault; }
int CZVGenericFieldInfo::GetNULLable() const { return m_nNULLable; }
int CZVGenericFieldInfo::GetUnsigned() const { return m_nUnsigned; }
int CZVGenericFieldInfo::GetAutoIncrement() const { return m_nAutoIncrement; }
void CZVGenericFieldInfo::SetSQLType(std::u16string type) { m_strSQLType = zv::Trim(type); }
void CZVGenericFieldInfo::SetSQLLength(long length) { m_nSQLLength = static_cast<std::int32_t>(length); }
void CZVGenericFieldInfo::SetSQLScale(long scale) { m_nSQLScale = static_cast<std::int32_t>(scale); }

void CZVGenericFieldInfo::SetDefault(std::u16string value, std::u16string /*type*/) {
    delete m_pDefault;
    m_pDefault = nullptr;
    if (!value.empty()) m_pDefault = new CZVVariant(value, GetStoredDataType() > 0 ? GetStoredDataType() : dtString);
}

void CZVGenericFieldInfo::SetDefault(CZVVariant* value, std::u16string /*type*/) {
    if (value == m_pDefault) return;
    delete m_pDefault;
    m_pDefault = value ? new CZVVariant(*value) : nullptr;
}

void CZVGenericFieldInfo::SetNULLable(int flag) { m_nNULLable = flag; }
void CZVGenericFieldInfo::SetUnsigned(int flag) { m_nUnsigned = flag; }
void CZVGenericFieldInfo::SetAutoIncrement(int flag) { m_nAutoIncrement = flag; }

// ---- index ----

CZVGenericIndexFieldInfo::CZVGenericIndexFieldInfo() = default;
CZVGenericIndexFieldInfo::CZVGenericIndexFieldInfo(std::u16string fieldID) : CZVIndexFieldInfo(std::move(fieldID)) {}
CZVGenericIndexFieldInfo::CZVGenericIndexFieldInfo(const CZVGenericIndexFieldInfo& other) = default;
CZVGenericIndexFieldInfo::~CZVGenericIndexFieldInfo() = default;
CZVIndexFieldInfo* CZVGenericIndexFieldInfo::Clone() const { return new CZVGenericIndexFieldInfo(*this); }
bool CZVGenericIndexFieldInfo::operator==(CZVIndexFieldInfo& /*other*/) { return true; }
bool CZVGenericIndexFieldInfo::operator!=(CZVIndexFieldInfo& other) { return !(*this == other); }

CZVGenericIndexInfo::CZVGenericIndexInfo() = default;
CZVGenericIndexInfo::CZVGenericIndexInfo(const CZVGenericIndexInfo& other) = default;
CZVGenericIndexInfo& CZVGenericIndexInfo::operator=(const CZVGenericIndexInfo& other) = default;
CZVGenericIndexInfo::~CZVGenericIndexInfo() = default;
CZVObjectInfo* CZVGenericIndexInfo::Clone(int /*flag*/) const { return new CZVGenericIndexInfo(*this); }
int CZVGenericIndexInfo::GetPrimaryKey() const { return m_nPrimaryKey; }
int CZVGenericIndexInfo::GetUnique() const { return m_nUnique; }
void CZVGenericIndexInfo::SetPrimaryKey(int flag) { m_nPrimaryKey = flag; }
void CZVGenericIndexInfo::SetUnique(int flag) { m_nUnique = flag; }

void CZVGenericIndexInfo::AddColumn(std::u16string fieldName) {
    auto* entry = new CZVGenericIndexFieldInfo();
    entry->FieldName = std::move(fieldName);
    fields.push_back(entry);
}

// ---- foreign key ----

CZVGenericForeignKeyFieldInfo::CZVGenericForeignKeyFieldInfo() = default;
CZVGenericForeignKeyFieldInfo::CZVGenericForeignKeyFieldInfo(std::u16string fieldID, std::u16string referencedFieldID)
    : CZVForeignKeyFieldInfo(std::move(fieldID), std::move(referencedFieldID)) {}
CZVGenericForeignKeyFieldInfo::CZVGenericForeignKeyFieldInfo(const CZVGenericForeignKeyFieldInfo& other) = default;
CZVGenericForeignKeyFieldInfo::~CZVGenericForeignKeyFieldInfo() = default;
CZVForeignKeyFieldInfo* CZVGenericForeignKeyFieldInfo::Clone() const {
    return new CZVGenericForeignKeyFieldInfo(*this);
}

CZVGenericForeignKeyInfo::CZVGenericForeignKeyInfo() = default;
CZVGenericForeignKeyInfo::CZVGenericForeignKeyInfo(const CZVGenericForeignKeyInfo& other) = default;
CZVGenericForeignKeyInfo& CZVGenericForeignKeyInfo::operator=(const CZVGenericForeignKeyInfo& other) = default;
CZVGenericForeignKeyInfo::~CZVGenericForeignKeyInfo() = default;
CZVObjectInfo* CZVGenericForeignKeyInfo::Clone(int /*flag*/) const { return new CZVGenericForeignKeyInfo(*this); }
ForeignActions CZVGenericForeignKeyInfo::GetActionUpdate() const { return m_nActionUpdate; }
ForeignActions CZVGenericForeignKeyInfo::GetActionDelete() const { return m_nActionDelete; }
void CZVGenericForeignKeyInfo::SetActionUpdate(ForeignActions action) { m_nActionUpdate = action; }
void CZVGenericForeignKeyInfo::SetActionDelete(ForeignActions action) { m_nActionDelete = action; }

void CZVGenericForeignKeyInfo::AddColumns(std::u16string fieldName, std::u16string referencedFieldName) {
    auto* pair = new CZVGenericForeignKeyFieldInfo();
    pair->FieldName = std::move(fieldName);
    pair->ReferencedFieldName = std::move(referencedFieldName);
    fields.push_back(pair);
}

// ---- filter ----

CZVGenericFilterItemInfo::CZVGenericFilterItemInfo() = default;
CZVGenericFilterItemInfo::CZVGenericFilterItemInfo(std::u16string fieldID, int condition, const CZVVariant& value,
                                                   int conditionAdd)
    : CZVFilterItemInfo(std::move(fieldID), condition, value, conditionAdd) {}
CZVGenericFilterItemInfo::CZVGenericFilterItemInfo(const CZVGenericFilterItemInfo& other) = default;
CZVGenericFilterItemInfo::~CZVGenericFilterItemInfo() = default;
std::u16string CZVGenericFilterItemInfo::BuildQuery() { return std::u16string(); }
CZVFilterItemInfo* CZVGenericFilterItemInfo::Clone() const { return new CZVGenericFilterItemInfo(*this); }

CZVGenericFilterInfo::CZVGenericFilterInfo() = default;
CZVGenericFilterInfo::CZVGenericFilterInfo(const CZVGenericFilterInfo& other) = default;
CZVGenericFilterInfo::~CZVGenericFilterInfo() = default;
DBTypes CZVGenericFilterInfo::GetDBType() const { return dbNone; }
std::u16string CZVGenericFilterInfo::BuildQuery() { return m_nUseSQLQuery ? m_strSQLQuery : std::u16string(); }
CZVFilterInfo* CZVGenericFilterInfo::Clone() const { return new CZVGenericFilterInfo(*this); }

// ---- table and database ----

CZVGenericTableInfo::CZVGenericTableInfo() = default;
CZVGenericTableInfo::CZVGenericTableInfo(const CZVGenericTableInfo& source, int selectedOnly)
    : CZVTableInfo(source, selectedOnly) {}
CZVGenericTableInfo& CZVGenericTableInfo::operator=(const CZVGenericTableInfo& source) {
    CZVTableInfo::operator=(source);
    return *this;
}
CZVGenericTableInfo::~CZVGenericTableInfo() = default;
CZVObjectInfo* CZVGenericTableInfo::Clone(int selectedOnly) const {
    return new CZVGenericTableInfo(*this, selectedOnly);
}

CZVGenericDatabaseInfo::CZVGenericDatabaseInfo() = default;
CZVGenericDatabaseInfo::CZVGenericDatabaseInfo(const CZVGenericDatabaseInfo& source, int selectedOnly)
    : CZVDatabaseInfo(source, selectedOnly) {}
CZVGenericDatabaseInfo& CZVGenericDatabaseInfo::operator=(const CZVGenericDatabaseInfo& source) {
    CZVDatabaseInfo::operator=(source);
    return *this;
}
CZVGenericDatabaseInfo::~CZVGenericDatabaseInfo() = default;
CZVObjectInfo* CZVGenericDatabaseInfo::Clone(int selectedOnly) const {
    return new CZVGenericDatabaseInfo(*this, selectedOnly);
}
