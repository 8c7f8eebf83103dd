#pragma once

// The statement texts that write one table's rows: the UPDATE and DELETE
// that find a row by its key (or by all its comparable values), the
// parameterised INSERT, the bulk INSERT ... SELECT ... UNION ALL and the
// single-row texts a synchronisation replays. Pure functions over a plain
// description of the table and the row values; nothing here talks to a
// server.
//
//   zv::RowTable t{u"db", u"dbo", u"t", {{u"id", u"int", 0, true}, {u"name", u"nvarchar", 20}}, {0}};
//   zv::UpdateText u = zv::BuildUpdate(t, asRead, values, &literals);
//   // u.text: UPDATE [db].[dbo].[t] SET [name]=N'b' WHERE [id] = 1;

#include <cstddef>
#include <string>
#include <vector>

#include "frame/ZVExport.h"

class CZVVariant;

namespace zv {

// One column as the row statements need it.
struct RowColumn {
    std::u16string name;
    std::u16string sqlType;  // the type name as the column reports it (any case)
    long length = 0;         // declared length in characters; 0 or less: none (-1 stands for MAX)
    bool identity = false;
    bool computed = false;   // computed by the server: never written
};

struct RowTable {
    std::u16string database;  // the settings' database name, first part of three-part targets
    std::u16string schema;
    std::u16string name;
    std::vector<RowColumn> columns;
    // Positions of the columns of the table's primary key (else of a unique
    // key) in key order; empty when the table has neither.
    std::vector<int> key;
};

// [schema].[table] and [database].[schema].[table]; TargetName is the
// name the row statements use: three parts, or two when the settings carry
// no database name ("[].[s].[t]" names no table).
ZV_EXPORT std::u16string TwoPartName(const RowTable& table);
ZV_EXPORT std::u16string ThreePartName(const RowTable& table);
ZV_EXPORT std::u16string TargetName(const RowTable& table);

// TIMESTAMP / ROWVERSION: the server writes it, nothing else may.
ZV_EXPORT bool IsRowVersion(const RowColumn& column);
// Neither a row version nor computed: a value may be stored into it.
ZV_EXPORT bool IsWritable(const RowColumn& column);
// Can find a row by its value: the server compares it with "=" (not a row
// version, TEXT, NTEXT, IMAGE, XML, spatial or SQL_VARIANT); MAX types are
// comparable.
ZV_EXPORT bool IsComparable(const RowColumn& column);
// A CHAR, VARCHAR, NCHAR or NVARCHAR of a length above 0: a text longer
// than that length is cut before it is written as a literal.
ZV_EXPORT bool CutsText(const RowColumn& column);

// A value typed as bytes that holds wide text: what storing a text into an
// SQL_VARIANT column leaves (its type group is binary). It is written as
// the text, not as the bytes of its UTF-16 code units.
ZV_EXPORT bool HoldsText(const CZVVariant& value);

// A text that was cut to its column's length before it was written.
struct TextCut {
    std::size_t row = 0;      // 0-based row of the batch (0 for a single row)
    int column = 0;           // column position
    std::size_t length = 0;   // characters the value had
    std::size_t cutTo = 0;    // characters written
};

// The literal of a value as the row statements write it for a column;
// empty for NULL.
ZV_EXPORT std::u16string RowLiteral(const CZVVariant* value, const RowColumn& column);

// The condition that holds for exactly the value a literal stands for
// (empty literal: NULL): "[c] IS NULL"; text compared in a binary
// collation and by its length in bytes, so that case and trailing blanks
// count; binary by value and length (the server pads the shorter of two
// binaries with zeros); FLOAT and REAL as float literals of their type;
// anything else "[c] = literal".
ZV_EXPORT std::u16string ExactTerm(const RowColumn& column, const std::u16string& literal);

// How a row is found: by its key and by every comparable column that is
// not computed, each compared exactly with the literal of its value (one
// per column, empty for NULL). The key's own "[k] = literal" terms come
// first, so that the server seeks on the key's index. Empty when the table
// has neither a key nor such a column.
ZV_EXPORT std::u16string RowCondition(const RowTable& table, const std::vector<std::u16string>& literals);

// The literals the last UPDATE compared and wrote, per column; empty for a
// NULL value and for columns the UPDATE skips (row versions). The reverse
// UPDATE reads them.
struct UpdateLiterals {
    std::vector<std::u16string> asRead;
    std::vector<std::u16string> newValue;
};

struct UpdateText {
    // UPDATE [db].[s].[t] SET ... WHERE ...; for a table without key with
    // the condition that exactly one row holds the values, so that an
    // UPDATE that would hit two rows changes none. What runs and what a
    // synchronisation replays. Empty when there is nothing to set.
    std::u16string text;
    bool apply = false;         // the SET list has a term
    bool identifiable = true;   // the WHERE list has a term
};

// The UPDATE of an edited row: the columns the host changed (`changed`, one
// flag per column; empty: every column) that are writable and not identity
// columns go in the SET list; the WHERE list is RowCondition of the values
// as read, so the row is changed only when it still holds what was read.
// Records the literals for the reverse UPDATE when `literals` is given.
ZV_EXPORT UpdateText BuildUpdate(const RowTable& table, const std::vector<CZVVariant>& asRead,
                                 const std::vector<CZVVariant>& values, UpdateLiterals* literals,
                                 const std::vector<bool>& changed = {});

struct DeleteText {
    std::u16string runText;    // DELETE FROM [db].[s].[t] WHERE ...; (guarded as UpdateText::text)
    bool identifiable = true;
};
// The DELETE that removes the row read as `asRead`.
ZV_EXPORT DeleteText BuildDelete(const RowTable& table, const std::vector<CZVVariant>& asRead);

// The parameterised INSERT of the columns at `columns`:
// INSERT INTO [s].[t] ([a],[b]) VALUES (?,?), or INSERT INTO [s].[t]
// DEFAULT VALUES when no column is supplied.
ZV_EXPORT std::u16string BuildParamInsert(const RowTable& table, const std::vector<int>& columns);

// SET IDENTITY_INSERT [s].[t] ON  (with the trailing blank) and
// SET IDENTITY_INSERT [s].[t] OFF.
ZV_EXPORT std::u16string IdentityInsertOn(const RowTable& table);
ZV_EXPORT std::u16string IdentityInsertOff(const RowTable& table);
// SET IDENTITY_INSERT [db].[s].[t] ON  as the insert text of a
// synchronisation begins.
ZV_EXPORT std::u16string IdentityInsertOnText(const RowTable& table);

// The whole table, or the rows a filter keeps, in the order of one column
// when a sort column is named:
//   SELECT * FROM [s].[t] WHERE (a = 1) ORDER BY [c] DESC
// A column of a read order.
struct PagePart {
    std::u16string name;  // the column's name in the table
    bool ascending = true;
};
struct TableSelect {
    std::u16string columns;       // the select list
    std::u16string from;          // [s].[t]
    std::u16string where;         // the filter's condition, empty for none
    std::vector<PagePart> order;  // empty: no order
};
ZV_EXPORT std::u16string BuildTableSelect(const TableSelect& query);

// One page of a table read in key order.
struct PageQuery {
    std::u16string columns;      // the select list
    std::u16string from;         // [s].[t]
    std::u16string where;        // the filter's condition, empty for none
    std::vector<PagePart> order; // the sort column (when set), then the key's columns
    std::size_t pageSize = 100;
    // The last row of the previous page, one flag per order part: true when
    // its value there was NULL. Empty for the first page.
    std::vector<bool> lastIsNull;
};
struct PageSelect {
    // select top N cols from [s].[t]  WHERE ... ORDER BY ...
    // with a ? marker for each value of the last row that is not NULL.
    std::u16string text;
    // For each marker in order, the order part whose last value it takes.
    std::vector<int> parameters;
};
// The rows after the last row of the previous page, in the page order:
// after (x, y) in the order (a, b) is (a after x) OR (a = x AND b after y).
// NULL sorts first: ascending, after NULL is IS NOT NULL and equal to NULL
// is IS NULL; descending, NULLs come last, so only more NULLs follow one.
// The values go as parameters, typed as they were read, so no value is
// changed by printing it.
ZV_EXPORT PageSelect BuildPageSelect(const PageQuery& query);

// What is written for a value of a column: the value itself; a text held
// as bytes as its text; a text too long for the column cut to its length
// (into scratch, with cut's length and cutTo set; both 0 when not cut).
ZV_EXPORT const CZVVariant& WrittenValue(const CZVVariant& value, const RowColumn& column, CZVVariant& scratch,
                                         TextCut& cut);

// Consecutive bulk rows that agree on supplying an identity value: one
// statement each, naming `columns` (empty: one row of DEFAULT VALUES).
struct BulkRun {
    std::size_t firstRow = 0;
    std::size_t rowCount = 0;
    bool identityInsert = false;
    std::vector<int> columns;
};
ZV_EXPORT std::vector<BulkRun> BulkRuns(const RowTable& table, const std::vector<const CZVVariant*>& rows,
                                        const std::vector<bool>& supplied = {});

// One statement of a bulk insert: the rows [firstRow, firstRow + rowCount)
// of the batch.
struct BulkText {
    std::u16string text;
    bool identityInsert = false;  // writes identity values: IDENTITY_INSERT must be on around it
    std::size_t firstRow = 0;
    std::size_t rowCount = 0;
};
// The bulk insert of `rows` (each an array with one value per column):
//  INSERT INTO [s].[t] ("a","b") select 1,N'x' union all select 2,NULL
// Row versions and computed columns are left out; an identity column is
// written for the rows that supply a value for it. Consecutive rows that
// agree on that share one statement, so a batch becomes one statement or a
// few. A row with no column to write becomes INSERT INTO [s].[t] DEFAULT
// VALUES. Texts too long for their column are cut and reported in `cuts`.
// `supplied` (one flag per column, or empty for all) leaves the columns the
// rows do not supply to their server defaults.
//
// With valuesUpTo above 0, a run of at most that many rows is written as
//  INSERT INTO [s].[t] ("a","b") VALUES (1,N'x'),(2,NULL)
// instead: the same literals, which SQL Server (and the local T-SQL server)
// plan faster; the SELECT form stays for longer runs, as a VALUES list
// holds at most 1,000 rows.
inline constexpr std::size_t kMaxValuesRows = 1000;
ZV_EXPORT std::vector<BulkText> BuildBulkInsert(const RowTable& table, const std::vector<const CZVVariant*>& rows,
                                                std::vector<TextCut>* cuts, const std::vector<bool>& supplied = {},
                                                std::size_t valuesUpTo = 0);

// The single-row texts of a synchronisation.
// INSERT of the row: the identity column only when the last insert wrote an
// identity value (identityInserted), then wrapped in SET IDENTITY_INSERT
// ... ON and OFF; the text starts with one blank otherwise.
ZV_EXPORT std::u16string BuildInsertDiff(const RowTable& table, const std::vector<CZVVariant>& row,
                                         bool identityInserted);
// DELETE of the row, by its key where the table has one, else by every
// comparable column compared exactly (ExactTerm), so that replaying it
// touches only its row.
ZV_EXPORT std::u16string BuildDeleteDiff(const RowTable& table, const std::vector<CZVVariant>& row);
// The reverse of the last UPDATE: finds the row by the values the UPDATE
// wrote (its key where the table has one) and sets every column back to
// the value it had when read.
ZV_EXPORT std::u16string BuildUnUpdateDiff(const RowTable& table, const UpdateLiterals& literals);

}  // namespace zv
