#pragma once

#include <string>

#include "frame/ZVExport.h"

class CZVDatabaseConnection;
class CZVQueryInfo;

// A cursor over the views of one database, as the host sees every driver's;
// also where views are dropped and renamed.
class ZV_EXPORT CZVQuerySet {
public:
    virtual ~CZVQuerySet();
    virtual std::u16string GetQueryName() = 0;
    virtual int AddQueryEx(CZVQueryInfo* info, int flag) = 0;
    virtual int RemoveQuery(int refresh) = 0;
    virtual int RemoveQuery(std::u16string name, int refresh) = 0;
    virtual int RenameQuery(std::u16string newName, int refresh) = 0;
    virtual int RenameQuery(std::u16string oldName, std::u16string newName, int refresh) = 0;
    virtual int GetEOF() = 0;
    virtual int MoveFirst() = 0;
    virtual int MoveNext() = 0;
    virtual int MovePrev() = 0;
    virtual int MoveTo(std::u16string name) = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
    // The name as this driver would store it; unchanged here.
    virtual std::u16string AdjustName(std::u16string name);
};
