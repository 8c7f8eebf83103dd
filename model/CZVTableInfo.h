#pragma once

#include <cstdint>
#include <string>

#include "frame/ZVExport.h"
#include "model/CZVCriticalSection.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVFilterInfo.h"
#include "model/CZVForeignKeyInfo.h"
#include "model/CZVIndexInfo.h"
#include "model/CZVObjectInfo.h"
#include "model/ZVOwnedList.h"

class CZVDatabaseInfo;

// Database-neutral description of a table: its columns, indexes and foreign
// keys, the copy and synchronisation options, an optional row filter, and
// the link to the database description that lists it.
class ZV_EXPORT CZVTableInfo : public CZVSourceInfo {
public:
    CZVTableInfo();
    // Copies the common state (ID included) and the options and clones
    // every member (only the selected ones when selectedOnly is non-zero),
    // each given this table; copies the filter. The copy has no database.
    CZVTableInfo(const CZVTableInfo& source, int selectedOnly = 0);
    // Replaces everything but the database link and the processed flag by
    // a deep copy of the source.
    CZVTableInfo& operator=(const CZVTableInfo& source);
    ~CZVTableInfo() override;

    void SetSelected(int selected) override;
    void Serialize(CZVSerializer* store) override;
    void UnSerialize(CZVSerializer* store, CZVClassFactory* factory) override;
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;
    CZVFieldInfo* GetFieldByID(std::u16string id) override;
    CZVFieldInfo* GetFieldByName(std::u16string name) override;
    CZVFieldInfo* GetFieldBySrcName(std::u16string name) override;
    ZVTypeErrors GetCorrectAll(int allSelected) override;

    // Called by a member whose selection changed: the table's selection and
    // options follow its members. The argument is not used.
    virtual void UpdateSelection(int flag);
    virtual CZVIndexInfo* GetPrimaryKeyIndex() const;
    // The key a row is found by: the primary key, else the first unique
    // index; null for a table with neither.
    CZVIndexInfo* GetRowKeyIndex() const;
    virtual int GetCopyStructure() const;
    virtual int GetCopyIndexes() const;
    virtual int GetCopyForeignKeys() const;
    virtual int GetCopyData() const;
    virtual int GetSyncInsert() const;
    virtual int GetSyncUpdate() const;
    virtual int GetSyncDrop() const;
    virtual int GetOverwriteTable() const;
    virtual int GetModifyFields() const;
    virtual int GetModifyIndexes() const;
    virtual int GetModifyForeignKeys() const;
    virtual CZVDatabaseInfo* GetDatabase() const;
    virtual void SetCopyStructure(int flag);
    virtual void SetCopyIndexes(int flag);
    virtual void SetCopyForeignKeys(int flag);
    virtual void SetCopyData(int flag);
    virtual void SetSyncInsert(int flag);
    virtual void SetSyncUpdate(int flag);
    virtual void SetSyncDrop(int flag);
    virtual void SetOverwriteTable(int flag);
    virtual void SetModifyFields(int flag);
    virtual void SetModifyIndexes(int flag);
    virtual void SetModifyForeignKeys(int flag);
    virtual void SetDatabase(CZVDatabaseInfo* database);
    // Takes over the choices made on another table (usually the source's).
    virtual void Configure(CZVTableInfo* source, DBTypes type);

    CZVIndexInfo* GetIndexByID(std::u16string id);
    CZVIndexInfo* GetIndexByName(std::u16string name);
    CZVIndexInfo* GetIndexBySrcName(std::u16string name);
    // By ID, case sensitive.
    CZVForeignKeyInfo* GetForeignKeyByID(std::u16string id);
    CZVForeignKeyInfo* GetForeignKeyByName(std::u16string name);
    CZVForeignKeyInfo* GetForeignKeyBySrcName(std::u16string name);
    // BindColumns of every index, then of every foreign key.
    void BindMembers();
    // The first unique index, cached; the cache is reset whenever the index
    // list is cleared, restored or has an index removed.
    CZVIndexInfo* GetUniqueIndex();
    void ResetUniqueIndex();

    // The filter is owned; SetFilter keeps a clone of the argument without
    // the conditions on columns this table lacks (or none when nothing is
    // left), never the argument itself.
    CZVFilterInfo* GetFilter() const;
    void SetFilter(CZVFilterInfo* filter);

    // Deletes every column, index and foreign key, then the filter.
    void Clear();

    // Appending sets the member's table; the table owns it from then on.
    void AddField(CZVFieldInfo* field);
    void AddIndex(CZVIndexInfo* index);
    void AddForeignKey(CZVForeignKeyInfo* foreignKey);
    // Remove and delete a member; false when it is not listed.
    bool RemoveField(CZVFieldInfo* field);
    bool RemoveIndex(CZVIndexInfo* index);
    bool RemoveForeignKey(CZVForeignKeyInfo* foreignKey);
    // Sets the table pointer of every member to this table.
    void AdoptMembers();

    // The processed flag, read and written under the table's lock.
    int GetProcessed() const;
    void SetProcessed(int flag);
    // 1 when every table this one references is processed (or there is no
    // database), else 0.
    int AreReferencedTablesProcessed();
    // 1 when every other table that references this one is processed (or
    // there is no database), else 0.
    int AreReferencingTablesProcessed();

    // Members in table order; owned. Appending directly leaves the member's
    // table pointer to the caller (see AddField and AdoptMembers).
    zv::OwnedList<CZVFieldInfo> fields;
    zv::OwnedList<CZVIndexInfo> indexes;
    zv::OwnedList<CZVForeignKeyInfo> foreignKeys;

protected:
    // Raises updateDepth for the lifetime of the guard.
    class UpdateGuard {
    public:
        explicit UpdateGuard(CZVTableInfo* table) : m_table(table) { ++m_table->m_nUpdateDepth; }
        ~UpdateGuard() { --m_table->m_nUpdateDepth; }
        UpdateGuard(const UpdateGuard&) = delete;
        UpdateGuard& operator=(const UpdateGuard&) = delete;

    private:
        CZVTableInfo* m_table;
    };

    // Non-zero when the database description is set to overwrite.
    int DatabaseOverwrites() const;
    void NotifyDatabase();
    void CopyOptionsFrom(const CZVTableInfo& source);
    void CopyMembersFrom(const CZVTableInfo& source, int selectedOnly);

    std::int32_t m_nUpdateDepth = 0;
    CZVIndexInfo* m_pUniqueIndex = nullptr;  // not owned
    std::int32_t m_nUniqueIndexDirty = 1;
    CZVDatabaseInfo* m_pDatabase = nullptr;  // not owned
    CZVFilterInfo* m_pFilter = nullptr;      // owned
    std::int32_t m_nCopyStructure = 1;
    std::int32_t m_nCopyIndexes = 1;
    std::int32_t m_nCopyForeignKeys = 1;
    std::int32_t m_nCopyData = 1;
    std::int32_t m_nOverwriteTable = 0;
    std::int32_t m_nModifyFields = 0;
    std::int32_t m_nModifyIndexes = 0;
    std::int32_t m_nModifyForeignKeys = 0;
    std::int32_t m_nSyncInsert = 1;
    std::int32_t m_nSyncUpdate = 1;
    std::int32_t m_nSyncDrop = 1;
    mutable CZVCriticalSection m_lock;
    std::int32_t m_nProcessed = 0;
};
