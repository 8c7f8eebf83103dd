#pragma once

#include <string>

#include "frame/ZVExport.h"

class CZVDatabaseConnection;
class CZVTableSet;
class CZVField;
class CZVIndex;
class CZVForeignKey;
class CZVTableInfo;
class CZVFieldInfo;
class CZVIndexInfo;
class CZVForeignKeyInfo;

// One live table of a database, as the host sees every driver's. Positions
// count from 0; a non-zero refresh flag makes the table read itself again
// from the catalog after the change ran.
class ZV_EXPORT CZVTable {
public:
    virtual ~CZVTable();
    virtual int GetFieldIndexByName(std::u16string name) = 0;
    virtual int GetIndexIndexByName(std::u16string name) = 0;
    virtual int GetFieldCount() = 0;
    virtual int GetIndexCount() = 0;
    virtual int GetForeignKeyCount() = 0;
    virtual CZVField* GetField(int position) = 0;
    virtual CZVIndex* GetIndex(int position) = 0;
    virtual CZVForeignKey* GetForeignKey(int position) = 0;
    virtual std::u16string GetFieldName(int position) = 0;
    virtual std::u16string GetIndexName(int position) = 0;
    virtual std::u16string GetForeignKeyName(int position) = 0;
    virtual std::u16string GetTableName() = 0;
    virtual int SetTableName(std::u16string newName) = 0;
    virtual int AddFieldEx(CZVFieldInfo* info, int refresh) = 0;
    virtual int AddIndexEx(CZVIndexInfo* info, int refresh) = 0;
    virtual int AddForeignKeyEx(CZVForeignKeyInfo* info, int refresh) = 0;
    virtual int RemoveField(int position, int refresh) = 0;
    virtual int RemoveField(std::u16string name, int refresh) = 0;
    virtual int RemoveIndex(int position, int refresh) = 0;
    virtual int RemoveIndex(std::u16string name, int refresh) = 0;
    virtual int RemoveForeignKey(int position, int refresh) = 0;
    virtual int RemoveForeignKey(std::u16string name, int refresh) = 0;
    virtual int RenameField(int position, std::u16string newName, int refresh) = 0;
    virtual int RenameField(std::u16string oldName, std::u16string newName, int refresh) = 0;
    virtual int ClearAll() = 0;
    virtual CZVTableInfo* GetTableInfo() = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
    virtual CZVTableSet* GetTableSet() = 0;
    // Change-tracking triggers; a driver without them keeps these bodies
    // (IsExistTrigger answers 0, the others do nothing).
    virtual int IsExistTrigger(std::u16string& name);
    virtual void CreateInsertTrigger(std::u16string& name, int alter);
    virtual void CreateUpdateTrigger(std::u16string& name, int alter);
    virtual void CreateDeleteTrigger(std::u16string& name, int alter);
    virtual void DropTrigger(std::u16string& name);
};
