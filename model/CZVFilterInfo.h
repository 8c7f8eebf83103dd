#pragma once

#include <cstdint>
#include <string>

#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"
#include "model/ZVOwnedList.h"

class CZVSerializer;
class CZVClassFactory;
class CZVFieldInfo;

// One condition of a row filter: the column it tests (by source name), the
// comparison, how it joins the previous condition, and the value.
class ZV_EXPORT CZVFilterItemInfo {
public:
    CZVFilterItemInfo();
    CZVFilterItemInfo(const CZVFilterItemInfo& other);
    CZVFilterItemInfo(std::u16string fieldID, int condition, const CZVVariant& value, int conditionAdd);
    CZVFilterItemInfo& operator=(const CZVFilterItemInfo& other);

    // The condition as SQL text (dialect).
    virtual std::u16string BuildQuery() = 0;
    // Keys "FieldID", "Condition", "ConditionAdd" and the section "Value".
    virtual void Serialize(CZVSerializer* store);
    virtual void UnSerialize(CZVSerializer* store);
    virtual CZVFilterItemInfo* Clone() const = 0;
    // Virtual so that lists can delete entries of derived classes.
    virtual ~CZVFilterItemInfo();

    void Set(std::u16string fieldID, int condition, const CZVVariant& value, int conditionAdd);

    std::u16string GetFieldID() const;
    void SetFieldID(std::u16string fieldID);
    int GetCondition() const;
    void SetCondition(int condition);
    int GetConditionAdd() const;
    void SetConditionAdd(int conditionAdd);
    // A copy of the value.
    CZVVariant GetValue() const;
    // The value itself, owned by the condition.
    CZVVariant* GetValuePtr();
    void SetValue(const CZVVariant& value);

    // The tested column (not owned, not stored); decides how the value is
    // written.
    CZVFieldInfo* GetField() const;
    void SetField(CZVFieldInfo* field);

protected:
    std::u16string m_strFieldID;
    std::int32_t m_nCondition = 0;
    std::int32_t m_nConditionAdd = 0;
    CZVVariant m_Value;
    CZVFieldInfo* m_pField = nullptr;  // not owned
};

// A row filter: a list of conditions, or a free SQL condition text.
class ZV_EXPORT CZVFilterInfo {
public:
    CZVFilterInfo();
    // Clones every condition.
    CZVFilterInfo(const CZVFilterInfo& other);
    CZVFilterInfo& operator=(const CZVFilterInfo& other);

    virtual DBTypes GetDBType() const = 0;
    // The filter as SQL text (dialect).
    virtual std::u16string BuildQuery() = 0;
    // Keys "SQLQuery", "UseSQLQuery" and one section "Condition%d" per item.
    virtual void Serialize(CZVSerializer* store);
    virtual void UnSerialize(CZVSerializer* store, CZVClassFactory* factory);
    virtual CZVFilterInfo* Clone() const = 0;
    // Virtual so that owners can delete filters of derived classes.
    virtual ~CZVFilterInfo();

    // Deletes every condition.
    void Clear();

    std::u16string GetSQLQuery() const;
    void SetSQLQuery(std::u16string query);
    int GetUseSQLQuery() const;
    void SetUseSQLQuery(int flag);

    int GetItemCount() const;
    // The condition at a 0-based position; null outside the list.
    CZVFilterItemInfo* GetItem(int position) const;
    // Appends a condition and takes it over.
    void AddItem(CZVFilterItemInfo* item);
    // Removes and deletes the condition at a 0-based position.
    void RemoveItem(int position);

    // The conditions, in order; owned.
    zv::OwnedList<CZVFilterItemInfo> items;

protected:
    std::u16string m_strSQLQuery;
    std::int32_t m_nUseSQLQuery = 0;
};
