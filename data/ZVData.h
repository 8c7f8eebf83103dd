#pragma once

// Data access: the table-data cursor and the value conversions it uses.
#include "data/CZVMSSQLAzureRecordset.h"
#include "data/CZVRecordset.h"
