#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"
#include "model/ZVOwnedList.h"

class CZVTableInfo;

// One column of an index: the column's name as read and the ID of the
// column description in the index's table (filled by BindColumns).
class ZV_EXPORT CZVIndexFieldInfo {
public:
    CZVIndexFieldInfo();
    explicit CZVIndexFieldInfo(std::u16string fieldID);
    CZVIndexFieldInfo(const CZVIndexFieldInfo& other);
    CZVIndexFieldInfo& operator=(const CZVIndexFieldInfo& other);

    virtual std::u16string GetFieldName() const;
    virtual CZVIndexFieldInfo* Clone() const = 0;
    virtual DBTypes GetDBType() const;
    virtual bool operator==(CZVIndexFieldInfo& other) = 0;
    virtual bool operator!=(CZVIndexFieldInfo& other) = 0;
    // Virtual so that lists can delete entries of derived classes.
    virtual ~CZVIndexFieldInfo();

    std::u16string GetFieldID() const;
    void SetFieldID(std::u16string id);

    // Name of the column as read (written directly by structure reading).
    std::u16string FieldName;

protected:
    std::u16string m_strFieldID;
};

// Database-neutral description of an index: its name and its columns.
class ZV_EXPORT CZVIndexInfo : public CZVObjectInfo {
public:
    CZVIndexInfo();
    // Copies the common state (ID included) and clones every entry; the
    // copy belongs to no table.
    CZVIndexInfo(const CZVIndexInfo& other);
    CZVIndexInfo& operator=(const CZVIndexInfo& other);
    ~CZVIndexInfo() override;

    void SetSelected(int selected) override;
    // Column-set equality, by the names of the columns in the two tables.
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;

    virtual CZVTableInfo* GetTable() const;
    virtual void SetTable(CZVTableInfo* table);
    // Fills every entry's FieldID from the table's columns, by name.
    virtual void BindColumns();
    virtual CZVIndexFieldInfo* GetColumnByPosition(int position);
    virtual CZVIndexFieldInfo* GetColumnByName(std::u16string name);
    virtual CZVIndexFieldInfo* GetColumnByID(std::u16string id);
    virtual int GetPrimaryKey() const = 0;
    virtual int GetUnique() const = 0;
    virtual void SetPrimaryKey(int flag) = 0;
    virtual void SetUnique(int flag) = 0;

    // The index's columns, in index order; owned.
    zv::OwnedList<CZVIndexFieldInfo> fields;

protected:
    CZVTableInfo* m_pTable = nullptr;  // not owned
};
