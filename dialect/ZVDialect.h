#pragma once

// SQL Server dialect: SQL Server descriptions and Transact-SQL generation.
