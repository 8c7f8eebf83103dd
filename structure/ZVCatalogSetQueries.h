#pragma once

// The schema-wide catalog statements of the set-based structure reader: the
// table-by-table statements of structure/ZVCatalogQueries.h for a whole
// schema, optionally narrowed to the tables named in a session table of
// names, and the views of a schema with their whole definitions.
//
// The names reach the server as data: they are inserted as parameter
// values into the session's temporary table #zv_name_set, which the
// statements join; no name is ever written into a statement.

#include <string>
#include <vector>

#include "frame/ZVExport.h"
#include "structure/ZVCatalogQueries.h"

class CZVMSSQLAzureRecordsetQuery;

namespace zv::catalog {

inline constexpr char16_t kNameSetTable[] = u"#zv_name_set";

// Creates the (empty) name table of the session, replacing one left over.
ZV_EXPORT std::u16string CreateNameSetSQL();
// One name per run, as the parameter.
ZV_EXPORT std::u16string InsertNameSQL();
ZV_EXPORT std::u16string DropNameSetSQL();

// `sql` (one of the schema-wide statements, which end with an ORDER BY)
// narrowed to the rows whose `nameColumn` is in the name table.
ZV_EXPORT std::u16string RestrictToNameSet(const std::u16string& sql, const std::u16string& nameColumn);

// Table list, columns, indexes and foreign keys of every table of the
// schema; withNameSet narrows them to the name table.
ZV_EXPORT std::u16string SchemaTablesSQL(const std::u16string& schema, bool withNameSet);
// The columns in the shape of ColumnsSQL, without the identity settings
// and computed definitions (NULL there): joined to the catalog views for a
// whole schema, INFORMATION_SCHEMA.COLUMNS takes minutes on some servers
// where it alone takes a second. SchemaIdentitySQL and SchemaComputedSQL
// give the rest (TABLE_NAME, COLUMN_NAME and is_identity, seed_value,
// increment_value or computed_definition); MergeColumnFacts puts them in.
ZV_EXPORT std::u16string SchemaColumnsSQL(const std::u16string& schema, bool withNameSet);
ZV_EXPORT std::u16string SchemaIdentitySQL(const std::u16string& schema, bool withNameSet);
ZV_EXPORT std::u16string SchemaComputedSQL(const std::u16string& schema, bool withNameSet);
// TABLE_NAME, COLUMN_NAME and default_definition of every column default.
ZV_EXPORT std::u16string SchemaDefaultsSQL(const std::u16string& schema, bool withNameSet);
// The CHECK constraints of the schema's tables (CheckConstraintsSQL's rows).
ZV_EXPORT std::u16string SchemaChecksSQL(const std::u16string& schema, bool withNameSet);
ZV_EXPORT std::u16string SchemaIndexesSQL(const std::u16string& schema, bool withNameSet);
ZV_EXPORT std::u16string SchemaForeignKeysSQL(const std::u16string& schema, bool withNameSet);

// Adds the identity settings (from an open SchemaIdentitySQL cursor), the
// computed definitions (from an open SchemaComputedSQL cursor) and the
// defaults (SchemaDefaultsSQL) to the columns they name.
ZV_EXPORT void MergeColumnFacts(std::vector<ColumnFacts>& columns, CZVMSSQLAzureRecordsetQuery& identity,
                                CZVMSSQLAzureRecordsetQuery& computed, CZVMSSQLAzureRecordsetQuery& defaults);

// The views the view set lists (not the system views, not the encrypted
// ones), by name, with their whole definitions (columns name, definition).
ZV_EXPORT std::u16string SchemaViewsSQL(const std::u16string& schema);

}  // namespace zv::catalog
