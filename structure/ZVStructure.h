#pragma once

// Live structure objects: table set, tables, columns, indexes, foreign keys.
#include "structure/CZVField.h"
#include "structure/CZVForeignKey.h"
#include "structure/CZVIndex.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureForeignKey.h"
#include "structure/CZVMSSQLAzureIndex.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/CZVTable.h"
#include "structure/CZVTableSet.h"
