#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"
#include "model/CZVQueryInfo.h"
#include "model/CZVTableInfo.h"
#include "model/ZVOwnedList.h"

// Root of a description tree: the tables and views of one database and the
// database-wide options of a conversion or synchronisation. Abstract: the
// concrete classes supply Clone.
class ZV_EXPORT CZVDatabaseInfo : public CZVObjectInfo {
public:
    CZVDatabaseInfo();
    // Copies the common state (ID included) and every option except
    // SchemaName, and clones the tables and views (only the selected ones
    // when selectedOnly is non-zero), each given this database.
    CZVDatabaseInfo(const CZVDatabaseInfo& source, int selectedOnly = 0);
    // Replaces the state and the lists by a deep copy of the source
    // (SchemaName kept).
    CZVDatabaseInfo& operator=(const CZVDatabaseInfo& source);
    ~CZVDatabaseInfo() override;

    void SetSelected(int selected) override;
    void Serialize(CZVSerializer* store) override;
    void UnSerialize(CZVSerializer* store, CZVClassFactory* factory) override;
    // Any two database descriptions are equal.
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;

    // Selected := whether any table is selected (views do not count).
    virtual void UpdateSelection();
    // Whether the database lives in a single file; false here.
    virtual bool IsFileDatabase() const;
    virtual int GetHaveTriggers() const;
    virtual int GetHaveBidirectional() const;
    // BindMembers of every table, in list order.
    virtual void BindMembers();
    // Takes over the choices made on another database (usually the source's).
    virtual void Configure(CZVDatabaseInfo* source, DBTypes type);

    CZVTableInfo* GetTableByID(std::u16string id);
    CZVTableInfo* GetTableByName(std::u16string name);
    CZVTableInfo* GetTableBySrcName(std::u16string name);
    CZVQueryInfo* GetQueryByID(std::u16string id);
    CZVQueryInfo* GetQueryBySrcName(std::u16string name);
    // SetProcessed of every table.
    void SetTablesProcessed(int flag);

    // Appending sets the member's database; the database owns it from then on.
    void AddTable(CZVTableInfo* table);
    void AddQuery(CZVQueryInfo* query);
    // Remove and delete a member; false when it is not listed.
    bool RemoveTable(CZVTableInfo* table);
    bool RemoveQuery(CZVQueryInfo* query);
    // Sets the database pointer of every table and view (and of the views'
    // union members) and the table pointers of the tables' members.
    void AdoptMembers();

    std::u16string GetSchemaName() const;
    void SetSchemaName(std::u16string name);
    int GetOverwriteDatabase() const;
    // Setting it from 0 switches every table to overwrite.
    void SetOverwriteDatabase(int flag);
    int GetOverwriteTables() const;
    void SetOverwriteTables(int flag);
    int GetAutoStructureUpdate() const;
    void SetAutoStructureUpdate(int flag);
    int GetHandleSelectedObjects() const;
    void SetHandleSelectedObjects(int flag);
    int GetCreateLogsEnabled() const;
    void SetCreateLogsEnabled(int flag);
    int GetCreateDiff() const;
    void SetCreateDiff(int flag);
    int GetCreateUndiff() const;
    void SetCreateUndiff(int flag);
    int GetBulkInsert() const;
    void SetBulkInsert(int flag);
    int GetQuant() const;
    void SetQuant(int quant);
    int GetCloseExistingConnections() const;
    void SetCloseExistingConnections(int flag);
    short GetCaseState() const;
    void SetCaseState(short state);
    std::u16string GetGarbageSymbols() const;
    void SetGarbageSymbols(std::u16string symbols);
    std::u16string GetGarbageReplace() const;
    void SetGarbageReplace(std::u16string replace);
    std::u16string GetVersion() const;
    void SetVersion(std::u16string version);
    unsigned char GetMaxThreads() const;
    void SetMaxThreads(unsigned char threads);
    int GetMaxQuant() const;
    void SetMaxQuant(int quant);
    int GetWithTriggers() const;
    void SetWithTriggers(int flag);
    int GetWithBidirectional() const;
    void SetWithBidirectional(int flag);
    int GetUseHistoryCopyData() const;
    void SetUseHistoryCopyData(int flag);
    int GetBidirectionalSync() const;
    void SetBidirectionalSync(int flag);
    int GetCleanHistoryAfterUse() const;
    void SetCleanHistoryAfterUse(int flag);

    // A free text and a text-to-text map kept for the host: copied with the
    // description and merged by Configure; not stored.
    std::u16string GetDescription() const;
    void SetDescription(std::u16string text);
    const std::map<std::u16string, std::u16string>& GetProperties() const;
    void SetProperty(std::u16string key, std::u16string value);

    // The tables in the order added, and the views; owned.
    zv::OwnedList<CZVTableInfo> tables;
    zv::OwnedList<CZVQueryInfo> views;

protected:
    void CopyOptionsFrom(const CZVDatabaseInfo& source);
    void CopyMembersFrom(const CZVDatabaseInfo& source, int selectedOnly);

    std::u16string m_strSchemaName;
    std::int32_t m_nUpdating = 0;
    std::int32_t m_nOverwriteDatabase = 0;
    std::int32_t m_nOverwriteTables = 0;
    std::int32_t m_nAutoStructureUpdate = 0;
    std::int32_t m_nHandleSelectedObjects = 0;
    std::int32_t m_nCreateLogsEnabled = 0;
    std::int32_t m_nCreateDiff = 0;
    std::int32_t m_nCreateUndiff = 0;
    std::int32_t m_nBulkInsert = 1;
    std::int32_t m_nQuant = 0;
    std::int32_t m_nCloseExistingConnections = 0;
    std::int16_t m_nCaseState = 0;
    std::u16string m_strGarbageSymbols;
    std::u16string m_strGarbageReplace;
    std::u16string m_strVersion;
    std::uint8_t m_nMaxThreads = 1;
    std::int32_t m_nMaxQuant = 100;
    std::int32_t m_nWithTriggers = 0;
    std::int32_t m_nWithBidirectional = 0;
    std::int32_t m_nUseHistoryCopyData = 1;
    std::int32_t m_nBidirectionalSync = 0;
    std::int32_t m_nCleanHistoryAfterUse = 1;
    std::u16string m_strDescription;
    std::map<std::u16string, std::u16string> m_Properties;
};
