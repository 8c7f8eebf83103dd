#pragma once

// SQL Server dialect: SQL Server descriptions and Transact-SQL generation.
#include "dialect/CZVMSSQLAzureClassFactory.h"
#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "dialect/CZVMSSQLAzureSelectItem.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "dialect/ZVSqlText.h"
