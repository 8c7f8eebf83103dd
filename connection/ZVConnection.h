#pragma once

// Connection: settings, connection string, connection, commands, query cursor.
