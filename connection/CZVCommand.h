#pragma once

#include <string>

#include "frame/ZVExport.h"

class CZVDatabaseConnection;

// Runs single statements on a connection.
class ZV_EXPORT CZVCommand {
public:
    virtual ~CZVCommand();
    // Runs the statement; the number of rows it returned (0 on failure).
    virtual unsigned long ExecuteSQL(std::u16string sql) = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
};
