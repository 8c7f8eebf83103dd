#pragma once

// Access layer: connection, command, parameters, recordset, fields, values, providers.
