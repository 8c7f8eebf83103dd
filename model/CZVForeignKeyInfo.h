#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"
#include "model/ZVOwnedList.h"

class CZVTableInfo;

// One pair of columns of a foreign key: the constrained column and the
// column it references, by name and by the IDs BindColumns fills in.
class ZV_EXPORT CZVForeignKeyFieldInfo {
public:
    CZVForeignKeyFieldInfo();
    CZVForeignKeyFieldInfo(std::u16string fieldID, std::u16string referencedFieldID);
    CZVForeignKeyFieldInfo(const CZVForeignKeyFieldInfo& other);
    CZVForeignKeyFieldInfo& operator=(const CZVForeignKeyFieldInfo& other);

    virtual CZVForeignKeyFieldInfo* Clone() const = 0;
    virtual DBTypes GetDBType() const;
    // Equal when both IDs are equal (case sensitive).
    virtual bool operator==(CZVForeignKeyFieldInfo& other);
    virtual bool operator!=(CZVForeignKeyFieldInfo& other);
    // Virtual so that lists can delete entries of derived classes.
    virtual ~CZVForeignKeyFieldInfo();

    std::u16string GetFieldID() const;
    std::u16string GetReferencedFieldID() const;
    std::u16string GetFieldName() const;
    std::u16string GetReferencedFieldName() const;
    void SetFieldID(std::u16string id);
    void SetReferencedFieldID(std::u16string id);

    std::u16string FieldName;
    std::u16string ReferencedFieldName;

protected:
    std::u16string m_strFieldID;
    std::u16string m_strReferencedFieldID;
};

// Database-neutral description of a foreign key: the constraint's name, the
// table it references and the pairs of columns it joins.
class ZV_EXPORT CZVForeignKeyInfo : public CZVObjectInfo {
public:
    CZVForeignKeyInfo();
    // Copies the common state (ID included), the referenced table's name
    // and ID, and clones every pair; the copy belongs to no table.
    CZVForeignKeyInfo(const CZVForeignKeyInfo& other);
    CZVForeignKeyInfo& operator=(const CZVForeignKeyInfo& other);
    ~CZVForeignKeyInfo() override;

    void SetSelected(int selected) override;
    // Generic foreign keys never compare equal.
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;

    virtual CZVTableInfo* GetTable() const;
    virtual void SetTable(CZVTableInfo* table);
    // Fills ReferencedTableID and the IDs of every pair, by name.
    virtual void BindColumns();
    virtual std::u16string GetReferencedTableID() const;
    virtual void SetReferencedTable(std::u16string name);
    virtual void SetReferencedTableID(std::u16string id);
    virtual CZVForeignKeyFieldInfo* GetColumnByPosition(int position);
    virtual CZVForeignKeyFieldInfo* GetColumnByName(std::u16string name);
    virtual CZVForeignKeyFieldInfo* GetColumnByID(std::u16string id);
    virtual ForeignActions GetActionUpdate() const = 0;
    virtual ForeignActions GetActionDelete() const = 0;
    virtual void SetActionUpdate(ForeignActions action) = 0;
    virtual void SetActionDelete(ForeignActions action) = 0;

    // Name of the referenced table.
    std::u16string GetReferencedTable() const;

    // The column pairs, in constraint order; owned.
    zv::OwnedList<CZVForeignKeyFieldInfo> fields;

protected:
    CZVTableInfo* m_pTable = nullptr;  // not owned
    std::u16string m_strReferencedTable;
    std::u16string m_strReferencedTableID;
};
