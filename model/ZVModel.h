#pragma once

// Generic description model: database-neutral descriptions.
#include "model/ZVOwnedList.h"
#include "model/CZVCriticalSection.h"
#include "model/CZVObjectInfo.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVIndexInfo.h"
#include "model/CZVForeignKeyInfo.h"
#include "model/CZVFilterInfo.h"
#include "model/CZVTableInfo.h"
#include "model/SelectItem.h"
#include "model/CZVQueryInfo.h"
#include "model/CZVDatabaseInfo.h"
#include "model/CZVGenericInfo.h"
#include "model/CZVGenericClassFactory.h"
