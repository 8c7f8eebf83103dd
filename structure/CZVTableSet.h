#pragma once

#include <string>

#include "frame/ZVExport.h"

class CZVDatabaseConnection;
class CZVTableInfo;

// A cursor over the base tables of one database, as the host sees every
// driver's; also where whole tables are created, dropped and renamed.
class ZV_EXPORT CZVTableSet {
public:
    virtual ~CZVTableSet();
    virtual std::u16string GetTableName() = 0;
    virtual int AddTableEx(CZVTableInfo* info, int refresh) = 0;
    virtual int RemoveTable(int refresh) = 0;
    virtual int RemoveTable(std::u16string name, int refresh) = 0;
    virtual int RenameTable(std::u16string newName, int refresh) = 0;
    virtual int RenameTable(std::u16string oldName, std::u16string newName, int refresh) = 0;
    virtual int GetEOF() = 0;
    virtual int MoveFirst() = 0;
    virtual int MoveNext() = 0;
    virtual int MovePrev() = 0;
    virtual int MoveTo(std::u16string name) = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
    // The name as this driver would store it; unchanged here.
    virtual std::u16string AdjustName(std::u16string name);
};
