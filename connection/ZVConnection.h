#pragma once

// Connection: settings, connection string, connection, commands, query cursor.
#include "connection/CLogTrace.h"
#include "connection/CZVCommand.h"
#include "connection/CZVDatabaseConnection.h"
#include "connection/CZVDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureCommand.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "connection/CZVRecordsetQuery.h"
