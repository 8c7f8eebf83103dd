#pragma once

// zvCoreMSSQLAzure: driver library for Microsoft SQL Azure and SQL Server.
// Including this header makes every public class of the library available.
#include "frame/ZVFrame.h"
#include "ado/ZVAdo.h"
#include "model/ZVModel.h"
#include "dialect/ZVDialect.h"
#include "connection/ZVConnection.h"
#include "structure/ZVStructure.h"
#include "data/ZVData.h"
