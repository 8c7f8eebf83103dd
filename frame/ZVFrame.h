#pragma once

// Library frame: entry points, messages, the exception, the value type and
// the settings-store interfaces; the UTF-16 string helpers.
#include "frame/CDateTimeText.h"
#include "frame/CZVClassFactory.h"
#include "frame/CZVDateTime.h"
#include "frame/CZVException.h"
#include "frame/CZVFileSerializer.h"
#include "frame/CZVMemorySerializer.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/CZVSerializer.h"
#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
