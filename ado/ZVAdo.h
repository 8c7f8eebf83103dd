#pragma once

// Access layer: connection, command, parameters, recordset, fields, values, providers.
#include "ado/ZVComError.h"
#include "ado/ZVAdoConstants.h"
#include "ado/ZVAdoValue.h"
#include "ado/ZVAdoConnection.h"
#include "ado/ZVAdoParameter.h"
#include "ado/ZVAdoParameters.h"
#include "ado/ZVAdoCommand.h"
#include "ado/ZVAdoField.h"
#include "ado/ZVAdoFields.h"
#include "ado/ZVAdoRecordset.h"
#include "ado/ZVProvider.h"
#include "ado/ZVOdbcProvider.h"
