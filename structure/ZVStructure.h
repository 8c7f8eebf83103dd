#pragma once

// Live structure objects: table set, tables, columns, indexes, foreign keys,
// views and functions, change tracking, reading a whole database.
#include "structure/CZVField.h"
#include "structure/CZVForeignKey.h"
#include "structure/CZVFunction.h"
#include "structure/CZVIndex.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureForeignKey.h"
#include "structure/CZVMSSQLAzureFunction.h"
#include "structure/CZVMSSQLAzureIndex.h"
#include "structure/CZVMSSQLAzureQuery.h"
#include "structure/CZVMSSQLAzureQuerySet.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/CZVQuery.h"
#include "structure/CZVQuerySet.h"
#include "structure/CZVTable.h"
#include "structure/CZVTableSet.h"
#include "structure/ZVDatabaseReader.h"
#include "structure/ZVTracking.h"
