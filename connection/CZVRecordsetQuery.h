#pragma once

#include "frame/ZVExport.h"

class CZVVariant;
class CZVDatabaseConnection;

// A cursor over the rows of one query, as the host walks every driver's.
class ZV_EXPORT CZVRecordsetQuery {
public:
    virtual ~CZVRecordsetQuery();
    virtual int GetRecordCount() = 0;
    virtual int GetFieldCount() = 0;
    // The value of a column of the current row, owned by the cursor.
    virtual CZVVariant* GetFieldValue(int index) = 0;
    // All moves return non-zero on success.
    virtual int MoveOffset(long count) = 0;
    virtual int MoveNext() = 0;
    virtual int MovePrev() = 0;
    virtual int MoveFirst() = 0;
    virtual int GetEOF() = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
};
