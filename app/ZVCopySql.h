#pragma once

// The statement texts of zvmssql copy and sync: which tables a selection
// takes, the catalog facts the tool reads (columns, foreign keys), the
// server-side content sum that verifies a copy, the tool's own state table
// in the target, and the conditions that find a tracked row by its key
// text. Pure functions: nothing here talks to a server.
//
//   zvapp::copysql::ContentSumQuery(u"sales", u"orders", columns)
//   // SELECT COUNT_BIG(*), SUM(CAST(h AS DECIMAL(38, 0))) FROM (SELECT CAST(CAST(HASHBYTES('SHA2_256', ...)
//   //     AS BINARY(8)) AS BIGINT) AS h FROM [sales].[orders]) AS r

#include <optional>
#include <string>
#include <vector>

namespace zvapp::copysql {

// ---- which tables

// Schemas and name patterns a copy or sync takes. A pattern holds * (any
// run of characters) and ? (one character) and matches "schema.table" or,
// when it names no schema (no "."), the bare table name; case is ignored.
struct Selection {
    std::vector<std::u16string> schemas;  // empty: every schema
    std::vector<std::u16string> include;  // empty: every table
    std::vector<std::u16string> exclude;
};
bool MatchesPattern(std::u16string_view pattern, std::u16string_view text);
bool Selects(const Selection& selection, const std::u16string& schema, const std::u16string& table);

// The tool's own tables, never copied: its state table and the history
// store of change tracking.
bool IsToolTable(const std::u16string& table);

// schema, name of every base table, in schema and name order.
std::u16string TablesQuery();

// ---- columns and the content sum

struct ColumnFact {
    std::u16string name;
    std::u16string type;  // INFORMATION_SCHEMA's DATA_TYPE: int, nvarchar, datetime2, ...
    bool computed = false;
};
// COLUMN_NAME, DATA_TYPE, IsComputed of the table, in column order.
std::u16string ColumnFactsQuery(const std::u16string& schema, const std::u16string& table);

// One column's part of the canonical row form, as NVARCHAR ending in "|":
// "~" for NULL, else a text form of the value that keeps every distinction
// the type can hold: floats as their bits, money with 4 decimals, date and
// time types with all their fraction digits, bytes as their length and a
// 64-bit digest of them. A text goes as its length, ":" and the text itself
// (case and blanks count), so that no two different rows give the same form
// ("ab","c" against "a","bc"; NULL against empty). Empty for a row version,
// which the server writes itself.
std::u16string ContentPart(const ColumnFact& column);

// SELECT COUNT_BIG(*), SUM(h) over the rows of the table, where h is the
// first 64 bits of the SHA2_256 digest of the row's canonical form, summed
// as DECIMAL(38, 0) (no overflow below 2^64 rows). A changed cell changes
// its row's digest and so the sum, except with a chance of 2^-64; the sum
// does not depend on the order the server reads the rows in, so the server
// scans the table once without sorting it. (CHECKSUM_AGG(BINARY_CHECKSUM(*))
// is 32 bits, skips text, ntext, image and xml columns, and XORs the rows,
// so two equal rows cancel out whatever they hold.)
std::u16string ContentSumQuery(const std::u16string& schema, const std::u16string& table,
                               const std::vector<ColumnFact>& columns);

// ---- foreign keys

struct ForeignKeyFact {
    std::u16string name;
    std::u16string schema, table;                  // the referencing table
    std::u16string referencedSchema, referencedTable;
    std::vector<std::u16string> columns, referencedColumns;
    std::u16string onDelete = u"NO_ACTION", onUpdate = u"NO_ACTION";  // sys.foreign_keys' *_desc texts
    bool disabled = false;
};
// One row per key column: name, schema, table, referenced schema, table,
// delete and update action, is_disabled, column, referenced column, in key
// and column order.
std::u16string ForeignKeysQuery();
// ALTER TABLE [s].[t] ADD CONSTRAINT [k] FOREIGN KEY ([c]) REFERENCES [rs].[rt] ([r]) ON DELETE ... ON UPDATE ...,
// followed by NOCHECK CONSTRAINT when the source's key is disabled.
std::u16string AddForeignKeyStatement(const ForeignKeyFact& key);
std::u16string DropForeignKeyStatement(const ForeignKeyFact& key);
// The key's name on its table exists: one row.
std::u16string ForeignKeyExistsQuery(const ForeignKeyFact& key);

// ---- the tool's state in the target

// [dbo].[zvmssql_state]: one row per (kind, schema, table). Kind "copied":
// the table was copied and verified (value: rows and sum); kind "synced": the
// time mark up to which the history store was replayed.
inline constexpr char16_t kStateTable[] = u"zvmssql_state";
inline constexpr char16_t kCopied[] = u"copied";
inline constexpr char16_t kSynced[] = u"synced";
std::u16string CreateStateTableStatement();
// table_schema, table_name, state_value of one kind.
std::u16string StateQuery(const std::u16string& kind);
std::u16string RecordStateStatement(const std::u16string& kind, const std::u16string& schema,
                                    const std::u16string& table, const std::u16string& value);
std::u16string ForgetStateStatement(const std::u16string& kind, const std::u16string& schema,
                                    const std::u16string& table);

// ---- finding tracked rows by their key text

// schema, name of every table that has its change-tracking insert trigger
// (after_insert_<table>).
std::u16string TrackedTablesQuery();

// The condition that holds for the rows whose key text is `keyText`: the
// triggers' own key expression (`keyExpression`, over the table's
// two-part name) equal to the text, so that every type and NULL part
// matches as the triggers wrote it; before it, for the parts whose text
// converts back exactly (integers, decimals, bit, texts), [c] = literal or
// [c] IS NULL, so that the server seeks the key instead of scanning.
// `values` are the parts as read from the text (one per key column, none for
// NULL; empty when the text could not be read).
std::u16string KeyCondition(const std::vector<ColumnFact>& key,
                            const std::vector<std::optional<std::u16string>>& values,
                            const std::u16string& keyExpression, const std::u16string& keyText);
// (c1) OR (c2) OR ...
std::u16string AnyOf(const std::vector<std::u16string>& conditions);
// ---- structure

// Creates the schema when the database has none of that name.
std::u16string CreateSchemaStatement(const std::u16string& schema);
// One row when the view exists.
std::u16string ViewExistsQuery(const std::u16string& schema, const std::u16string& view);
// TRUNCATE TABLE [s].[t]: a table copied afresh starts empty.
std::u16string EmptyTableStatement(const std::u16string& schema, const std::u16string& table);

// [schema].[table]
std::u16string TwoPartName(const std::u16string& schema, const std::u16string& table);

}  // namespace zvapp::copysql
