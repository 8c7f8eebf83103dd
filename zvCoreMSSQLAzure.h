#pragma once

// zvCoreMSSQLAzure: driver library for Microsoft SQL Azure and SQL Server.
// Including this header makes every public class of the library available.
#include "frame/ZVFrame.h"
