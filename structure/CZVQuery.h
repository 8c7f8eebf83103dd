#pragma once

#include "frame/ZVExport.h"

class CZVDatabaseConnection;
class CZVQueryInfo;

// One view to create from its description, as the host sees every driver's.
class ZV_EXPORT CZVQuery {
public:
    virtual ~CZVQuery();
    virtual CZVQueryInfo* GetQueryInfo() = 0;
    virtual void Write() = 0;
    virtual void SetDBConnection(CZVDatabaseConnection* connection) = 0;
};
