#pragma once

// The catalog statements of the structure loaders, in one place, and the
// readers that turn their rows into descriptions. The table objects use
// them for one table; the whole-database reader uses the schema-wide forms
// (an empty table name) to read every table of a schema in a few statements.
//
// Two ways read the same facts. The procedure way runs the catalog
// procedures sp_helpindex, sp_indexes_100_rowset, sp_fkeys and
// sp_helpconstraint; the view way reads sys.indexes, sys.index_columns and
// sys.foreign_keys. A server that answers that a procedure does not exist
// (error 2812) or is not supported is read the view way; the choice is made
// once per connection (CZVMSSQLAzureDatabaseConnection::GetCatalogWay).

#include <memory>
#include <string>
#include <vector>

#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureRecordsetQuery;
class CZVMSSQLAzureIndexInfo;
class CZVMSSQLAzureForeignKeyInfo;

namespace zv::catalog {

enum Way : int { kWayUnknown = 0, kWayProcedures = 1, kWayViews = 2 };

// N'[schema].[table]': the bracketed two-part name as a text literal, for
// OBJECT_ID and the procedures that take an object name.
ZV_EXPORT std::u16string ObjectNameLiteral(const std::u16string& schema, const std::u16string& table);

// --- Table lists.
ZV_EXPORT std::u16string TableListSQL(const std::u16string& schema);
ZV_EXPORT std::u16string AllSchemasTableListSQL();

// --- Columns: one row per column in ordinal order, with the identity
// settings and, for a computed column, its definition (computed_definition).
// An empty table name lists every table of the schema (column TABLE_NAME,
// ordered by table and position).
ZV_EXPORT std::u16string ColumnsSQL(const std::u16string& schema, const std::u16string& table);
// The select-list item collation_name of the column statements: the
// column's collation where it is not the database's default, else NULL.
ZV_EXPORT std::u16string ColumnCollationSQL();

// --- Indexes, the procedure way.
ZV_EXPORT std::u16string HelpIndexSQL(const std::u16string& schema, const std::u16string& table);
ZV_EXPORT std::u16string IndexRowsetSQL(const std::u16string& schema, const std::u16string& table);
// --- Indexes, the view way: one row per key column of every index
// (table_name, index_name, is_unique, is_primary_key, is_unique_constraint,
// is_clustered, key_ordinal, is_descending_key, column_name).
ZV_EXPORT std::u16string IndexesFromViewsSQL(const std::u16string& schema, const std::u16string& table);

// --- Foreign keys, the procedure way.
ZV_EXPORT std::u16string ForeignKeyNamesSQL(const std::u16string& schema, const std::u16string& table);
ZV_EXPORT std::u16string ForeignKeyColumnsSQL(const std::u16string& schema, const std::u16string& table);
ZV_EXPORT std::u16string HelpConstraintSQL(const std::u16string& schema, const std::u16string& table);
// --- Foreign keys, the view way: one row per column pair (table_name,
// fk_name, is_disabled, delete_action, update_action, referenced_schema,
// referenced_table, key_ordinal, column_name, referenced_column_name), the
// actions as sp_fkeys codes them.
ZV_EXPORT std::u16string ForeignKeysFromViewsSQL(const std::u16string& schema, const std::u16string& table);

// True when the failure says the catalog procedure does not exist or is not
// supported on this server.
ZV_EXPORT bool IsMissingProcedure(const CZVMSSQLAzureException& error);

// The way the loaders read this connection's catalog: chosen on first use
// by trying a catalog procedure, then kept by the connection.
ZV_EXPORT Way ChooseWay(CZVMSSQLAzureDatabaseConnection* connection);

// Runs the procedure-way reading, or the view-way one when the connection
// reads its catalog so. While the way is not known yet, the procedure way
// is tried: when it fails because a procedure is missing, the connection is
// switched to the view way for good and `views` runs instead.
template <class Procedures, class Views>
void RunByWay(CZVMSSQLAzureDatabaseConnection* connection, Procedures&& procedures, Views&& views);

// Reads of one column of the current row: a NULL or a missing row read as
// "" or 0; IsNullAt tells them apart.
ZV_EXPORT std::u16string TextAt(CZVMSSQLAzureRecordsetQuery& query, const std::u16string& column);
ZV_EXPORT long LongAt(CZVMSSQLAzureRecordsetQuery& query, const std::u16string& column);
ZV_EXPORT bool IsNullAt(CZVMSSQLAzureRecordsetQuery& query, const std::u16string& column);

// --- CHECK constraints, from the catalog views (both ways): one row per
// constraint (table_name, check_name, definition, is_disabled). An empty
// table name lists every table of the schema.
ZV_EXPORT std::u16string CheckConstraintsSQL(const std::u16string& schema, const std::u16string& table);
// --- The sequences of a schema (schema_name, name, type_name, start_value,
// increment, minimum_value, maximum_value as texts, is_cycling, is_cached,
// cache_size).
ZV_EXPORT std::u16string SequencesSQL(const std::u16string& schema);
// --- The database's default collation (collation_name).
ZV_EXPORT std::u16string DatabaseCollationSQL();

// The facts of one column row of ColumnsSQL.
struct ColumnFacts {
    std::u16string table;
    std::u16string name;
    std::u16string dataType;
    std::u16string nullable;  // "YES" or "NO"
    int maxLength = 0;
    bool hasDefault = false;
    std::u16string defaultText;
    int precision = 0;
    int scale = 0;
    int identity = 0;
    long seed = 0;
    long increment = 0;
    int ordinal = 0;
    bool computed = false;
    std::u16string computedDefinition;
    int persisted = 0;
    // The collation when it is not the database's default.
    std::u16string collation;
    // DATETIME_PRECISION: the fractional-second digits of the time types.
    int datetimePrecision = -1;
    // The default as sys.default_constraints keeps it (T-SQL on every
    // server), when the column has one.
    bool hasDefaultDefinition = false;
    std::u16string defaultDefinition;
    // The default constraint's name when it was given one (not a name the
    // server made up).
    std::u16string defaultName;
};
// Every row of an open ColumnsSQL cursor, in its order.
ZV_EXPORT std::vector<ColumnFacts> ReadColumns(CZVMSSQLAzureRecordsetQuery& query);

// An index read from the catalog, with the facts its description lacks.
struct IndexFacts {
    std::u16string table;
    std::unique_ptr<CZVMSSQLAzureIndexInfo> info;
    int isConstraint = 0;  // backs a PRIMARY KEY or UNIQUE constraint
    IndexFacts();
    IndexFacts(IndexFacts&&) noexcept;
    IndexFacts& operator=(IndexFacts&&) noexcept;
    ~IndexFacts();
};
// The indexes of an open IndexesFromViewsSQL cursor, in its order.
ZV_EXPORT std::vector<IndexFacts> ReadIndexesFromViews(CZVMSSQLAzureRecordsetQuery& query);
// Gives an index read another way (the catalog procedures, which do not
// report them) what the catalog views tell of it: filter, included columns,
// UNIQUE constraint, clustering as the server has it, and its name as the
// server's own.
ZV_EXPORT void TakeViewFacts(CZVMSSQLAzureIndexInfo& index, const CZVMSSQLAzureIndexInfo& fromViews);

// The CHECK constraints of an open CheckConstraintsSQL cursor, with their
// tables.
struct CheckFacts {
    std::u16string table;
    std::u16string name;
    std::u16string definition;
    int enabled = 1;
};
ZV_EXPORT std::vector<CheckFacts> ReadCheckConstraints(CZVMSSQLAzureRecordsetQuery& query);

// A foreign key read from the catalog, with the referenced table's schema.
struct ForeignKeyFacts {
    std::u16string table;
    std::unique_ptr<CZVMSSQLAzureForeignKeyInfo> info;
    std::u16string referencedSchema;
    ForeignKeyFacts();
    ForeignKeyFacts(ForeignKeyFacts&&) noexcept;
    ForeignKeyFacts& operator=(ForeignKeyFacts&&) noexcept;
    ~ForeignKeyFacts();
};
// The keys of an open ForeignKeysFromViewsSQL cursor, in its order.
ZV_EXPORT std::vector<ForeignKeyFacts> ReadForeignKeysFromViews(CZVMSSQLAzureRecordsetQuery& query);

ZV_EXPORT int GetConnectionWay(CZVMSSQLAzureDatabaseConnection* connection);
ZV_EXPORT void SetConnectionWay(CZVMSSQLAzureDatabaseConnection* connection, Way way);

template <class Procedures, class Views>
void RunByWay(CZVMSSQLAzureDatabaseConnection* connection, Procedures&& procedures, Views&& views) {
    const int way = GetConnectionWay(connection);
    if (way == kWayViews) {
        views();
        return;
    }
    if (way == kWayProcedures) {
        procedures();
        return;
    }
    try {
        procedures();
    } catch (const CZVMSSQLAzureException& error) {
        if (!IsMissingProcedure(error)) throw;
        SetConnectionWay(connection, kWayViews);
        views();
        return;
    }
    SetConnectionWay(connection, kWayProcedures);
}

}  // namespace zv::catalog
