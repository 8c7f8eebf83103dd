#include "model/CZVFilterInfo.h"

#include "frame/CZVClassFactory.h"
#include "frame/CZVSerializer.h"
#include "frame/ZVString.h"
#include "model/ZVModelStore.h"

// ---- CZVFilterItemInfo ----

CZVFilterItemInfo::CZVFilterItemInfo() = default;

CZVFilterItemInfo::CZVFilterItemInfo(const CZVFilterItemInfo& other)
    : m_strFieldID(other.m_strFieldID),
      m_nCondition(other.m_nCondition),
      m_nConditionAdd(other.m_nConditionAdd),
      m_Value(other.m_Value),
      m_pField(other.m_pField) {}

CZVFilterItemInfo::CZVFilterItemInfo(std::u16string fieldID, int condition, const CZVVariant& value,
                                     int conditionAdd)
    : m_strFieldID(std::move(fieldID)), m_nCondition(condition), m_nConditionAdd(conditionAdd), m_Value(value) {}

CZVFilterItemInfo& CZVFilterItemInfo::operator=(const CZVFilterItemInfo& other) {
    if (this == &other) return *this;
    m_strFieldID = other.m_strFieldID;
    m_nCondition = other.m_nCondition;
    m_nConditionAdd = other.m_nConditionAdd;
    m_Value = other.m_Value;
    m_pField = other.m_pField;
    return *this;
}

CZVFilterItemInfo::~CZVFilterItemInfo() = default;

void CZVFilterItemInfo::Serialize(CZVSerializer* store) {
    if (!store) return;
    store->WriteString(u"FieldID", m_strFieldID, 0);
    store->WriteInt(u"Condition", m_nCondition);
    store->WriteInt(u"ConditionAdd", m_nConditionAdd);
    store->OpenSection(u"Value", 1);
    m_Value.Serialize(store);
    store->CloseSection();
}

void CZVFilterItemInfo::UnSerialize(CZVSerializer* store) {
    if (!store) return;
    m_strFieldID = store->ReadString(u"FieldID", std::u16string(), 0);
    m_nCondition = store->ReadInt(u"Condition", 0);
    m_nConditionAdd = store->ReadInt(u"ConditionAdd", 0);
    store->OpenSection(u"Value", 0);
    m_Value.UnSerialize(store);
    store->CloseSection();
}

void CZVFilterItemInfo::Set(std::u16string fieldID, int condition, const CZVVariant& value, int conditionAdd) {
    m_strFieldID = std::move(fieldID);
    m_nCondition = condition;
    m_Value = value;
    m_nConditionAdd = conditionAdd;
}

std::u16string CZVFilterItemInfo::GetFieldID() const { return m_strFieldID; }
void CZVFilterItemInfo::SetFieldID(std::u16string fieldID) { m_strFieldID = std::move(fieldID); }
int CZVFilterItemInfo::GetCondition() const { return m_nCondition; }
void CZVFilterItemInfo::SetCondition(int condition) { m_nCondition = condition; }
int CZVFilterItemInfo::GetConditionAdd() const { return m_nConditionAdd; }
void CZVFilterItemInfo::SetConditionAdd(int conditionAdd) { m_nConditionAdd = conditionAdd; }
CZVVariant CZVFilterItemInfo::GetValue() const { return m_Value; }
CZVVariant* CZVFilterItemInfo::GetValuePtr() { return &m_Value; }
void CZVFilterItemInfo::SetValue(const CZVVariant& value) { m_Value = value; }
CZVFieldInfo* CZVFilterItemInfo::GetField() const { return m_pField; }
void CZVFilterItemInfo::SetField(CZVFieldInfo* field) { m_pField = field; }

// ---- CZVFilterInfo ----

CZVFilterInfo::CZVFilterInfo() = default;

CZVFilterInfo::CZVFilterInfo(const CZVFilterInfo& other)
    : m_strSQLQuery(other.m_strSQLQuery), m_nUseSQLQuery(other.m_nUseSQLQuery) {
    for (CZVFilterItemInfo* item : other.items) items.push_back(item->Clone());
}

CZVFilterInfo& CZVFilterInfo::operator=(const CZVFilterInfo& other) {
    if (this == &other) return *this;
    zv::OwnedList<CZVFilterItemInfo> copy;
    for (CZVFilterItemInfo* item : other.items) copy.push_back(item->Clone());
    items = std::move(copy);
    m_strSQLQuery = other.m_strSQLQuery;
    m_nUseSQLQuery = other.m_nUseSQLQuery;
    return *this;
}

CZVFilterInfo::~CZVFilterInfo() = default;

void CZVFilterInfo::Serialize(CZVSerializer* store) {
    if (!store) return;
    store->WriteString(u"SQLQuery", m_strSQLQuery, 0);
    store->WriteInt(u"UseSQLQuery", m_nUseSQLQuery);
    int n = 0;
    for (CZVFilterItemInfo* item : items) {
        store->OpenSection(zv::Format(u"Condition%d", ++n), 1);
        item->Serialize(store);
        store->CloseSection();
    }
    zv::DeleteStaleMembers(store, u"Condition", n);
}

void CZVFilterInfo::UnSerialize(CZVSerializer* store, CZVClassFactory* factory) {
    if (!store) return;
    items.Clear();
    m_strSQLQuery = store->ReadString(u"SQLQuery", std::u16string(), 0);
    m_nUseSQLQuery = store->ReadInt(u"UseSQLQuery", 0);
    std::vector<std::u16string> names = store->GetSectionNames();
    if (!names.empty()) zv::RequireFactory(factory, u"filter conditions");
    for (const std::u16string& name : names) {
        CZVFilterItemInfo* item =
            zv::RequireMade(factory->CreateFilterItemInfo(GetDBType()), u"filter condition", name);
        items.push_back(item);
        zv::SectionScope itemSection(store, name, 0);
        item->UnSerialize(store);
    }
}

void CZVFilterInfo::Clear() { items.Clear(); }
std::u16string CZVFilterInfo::GetSQLQuery() const { return m_strSQLQuery; }
void CZVFilterInfo::SetSQLQuery(std::u16string query) { m_strSQLQuery = std::move(query); }
int CZVFilterInfo::GetUseSQLQuery() const { return m_nUseSQLQuery; }
void CZVFilterInfo::SetUseSQLQuery(int flag) { m_nUseSQLQuery = flag; }
int CZVFilterInfo::GetItemCount() const { return items.GetCount(); }
CZVFilterItemInfo* CZVFilterInfo::GetItem(int position) const { return items.At(position); }
void CZVFilterInfo::AddItem(CZVFilterItemInfo* item) { items.push_back(item); }
void CZVFilterInfo::RemoveItem(int position) {
    if (position >= 0) items.Remove(static_cast<std::size_t>(position));
}
