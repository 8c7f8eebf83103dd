#pragma once

// Change tracking: the statements that create, test for and drop the insert,
// update and delete triggers of a table, the history store they write into,
// and the key texts they write, with their reading back. Built from
// descriptions alone, so that the texts can be checked without a server.
//
//   zv::TrackedTable t{u"dbo", u"Orders", &info};
//   connection.RunSQL(zv::InsertTriggerSQL(t, u"after_insert_Orders", 0, zv::TimeExpression(0)));
//   zv::ParseTrackingKey(u"<id>7</id><c/>", t);   // id "7", c NULL

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"

class CZVTableInfo;
class CZVFieldInfo;

namespace zv {

// The name of the history-store table in every schema, and its columns.
inline constexpr char16_t kHistoryStoreName[] = u"history_store";
inline constexpr char16_t kHistoryTimeMark[] = u"timemark";
inline constexpr char16_t kHistoryRecordState[] = u"record_state";
inline constexpr char16_t kHistoryTableName[] = u"table_name";
inline constexpr char16_t kHistoryKeySrc[] = u"pk_date_src";
inline constexpr char16_t kHistoryKeyDest[] = u"pk_date_dest";
// The width of a key text inside the triggers (their variables and casts).
inline constexpr long kTriggerKeyWidth = 400;
// A clustered index key holds at most 900 bytes, and the store's key is
// (table_name, pk_date_src): both texts together must fit.
inline constexpr long kHistoryIndexKeyBytes = 900;
// The collation of the store's key texts. Binary, so that two keys the
// tracked table keeps apart are two entries: under a case-sensitive key
// column 'A' and 'a' are two rows, and in the database's default
// (case-insensitive) collation their texts <k>A</k> and <k>a</k> would be
// one entry of the store's unique key.
inline constexpr char16_t kHistoryKeyCollation[] = u"Latin1_General_BIN2";

// A table to track: its schema, its bare name and its description (the key
// is its primary-key index, else its first unique index).
struct TrackedTable {
    std::u16string schema;
    std::u16string name;
    CZVTableInfo* info = nullptr;
    // The store compares key texts in a binary collation: the triggers then
    // compare them so too. A store made before its key columns were binary
    // keeps today's comparisons (the database's default collation), so its
    // own unique key never refuses what the triggers write.
    bool binaryKeys = false;
};

// The column descriptions of the key index in key order. Throws
// CZVMSSQLAzureException when the table has neither a primary key nor a
// unique index, or the key names a column the table does not have: such a
// table cannot be tracked (its triggers would write no key).
ZV_EXPORT std::vector<CZVFieldInfo*> TrackingKeyColumns(const TrackedTable& table);

// The key text expression over the rows of `alias` ("inserted" or
// "deleted"): <col>value</col> per key column, <col/> for a NULL part, so
// that the text is never NULL and a NULL part never reads as an empty text
// (a unique key (id, c) holds both (7, NULL) and (7, '')). Collated in
// kHistoryKeyCollation when the table's binaryKeys is set.
ZV_EXPORT std::u16string TrackingKeyExpression(const TrackedTable& table, std::u16string_view alias);

// One part of a key text as read back: the column and its value's text,
// nullopt for NULL.
struct TrackingKeyPart {
    std::u16string column;
    std::optional<std::u16string> value;
    bool operator==(const TrackingKeyPart&) const = default;
};
// Reads a key text of the history store for the key columns `columns` (in
// key order): <c>text</c> is the text (<c></c> the empty text), <c/> is
// NULL. A value that itself holds "</c><d" ends at its first such place.
// Throws CZVMSSQLAzureException when the text is no key text of these
// columns.
ZV_EXPORT std::vector<TrackingKeyPart> ParseTrackingKey(std::u16string_view text,
                                                        const std::vector<std::u16string>& columns);
// The same for the key columns of the table.
ZV_EXPORT std::vector<TrackingKeyPart> ParseTrackingKey(std::u16string_view text, const TrackedTable& table);
// The key's values, in key order, as a recordset's row takes them for the
// single-row texts of a synchronisation (the DELETE of a deleted row): NULL
// for a <c/> part, typed by the column's data type, the 0x text of a binary
// column as its bytes and a date's ISO "T" as a blank. Throws as
// ParseTrackingKey does, and for a binary part that is no 0x text.
ZV_EXPORT std::vector<CZVVariant> TrackingKeyValues(std::u16string_view text, const TrackedTable& table);
// deleted and inserted rows with the same key, NULL parts matching NULL; in
// a binary store, with the same key text.
ZV_EXPORT std::u16string TrackingKeyJoin(const TrackedTable& table);

// The longest text the value of one column can convert to in a key text;
// nullopt when it has no bound (MAX types, types without a known form).
ZV_EXPORT std::optional<long> MaxKeyValueLength(const CZVFieldInfo& field);
// The longest key text of the table; nullopt when a column has no bound.
ZV_EXPORT std::optional<long> MaxKeyTextLength(const TrackedTable& table);

// What the triggers need to know of the history store as the server
// reports it: the widths (in characters) of its text columns, 0 when the
// store or the column is missing, -1 for MAX; and the collation of
// pk_date_src.
struct HistoryStoreFacts {
    long tableName = 0;
    long keySrc = 0;
    long keyDest = 0;
    std::u16string keyCollation;
};
// The statement that reads the facts of [schema].[history_store]: one row
// with the three widths in bytes and the collation name (NULL when missing).
ZV_EXPORT std::u16string HistoryStoreFactsSQL(std::u16string_view schema);
// A binary collation: its name ends in _BIN or _BIN2 (Latin1_General_BIN2;
// the local stand-in server reports it as bbf_unicode_bin2).
ZV_EXPORT bool IsBinaryCollation(std::u16string_view name);
// The collation of one text column of the tracked table.
struct ColumnCollation {
    std::u16string column;
    std::u16string collation;
};
// The statement that reads them: one row (name, collation_name) per text
// column of [schema].[table].
ZV_EXPORT std::u16string ColumnCollationsSQL(std::u16string_view schema, std::u16string_view table);
// Throws CZVMSSQLAzureException unless every change of the table can be
// recorded whole: the store exists, its table_name column holds the name,
// the longest key text fits the key columns, the triggers' variables and
// the store's index key, and the store keeps apart what the key keeps apart
// (it compares binary, or every text key column is in the store's own
// collation). Checked before any trigger is sent, so a table never gets
// triggers that would fail its users' statements.
ZV_EXPORT void CheckTrackable(const TrackedTable& table, const HistoryStoreFacts& store,
                              const std::vector<ColumnCollation>& collations);

// CREATE TABLE of the history store from its descriptions (the
// connection's CreateHistoryStoreTableInfo, its columns and its primary-key
// index), the key text columns in kHistoryKeyCollation.
ZV_EXPORT std::u16string HistoryStoreSQL(std::u16string_view schema, CZVTableInfo& store);

// "DATEADD(second, n, getdate())": the server's time moved to the clock of
// the machine that builds the trigger.
ZV_EXPORT std::u16string TimeExpression(long offsetSeconds);
// local minus server, in whole seconds, from the server's "getdate()" text
// ("YYYY-MM-DD HH:MM:SS[.fff]") and the local time as an OLE date. Throws
// CZVMSSQLAzureException when the server text is not such a date.
ZV_EXPORT long ClockOffsetSeconds(std::u16string_view serverText, double localOleDate);
// The local clock to the second as an OLE date.
ZV_EXPORT double LocalOleDateNow();

// The trigger statements; alter non-zero writes ALTER instead of CREATE.
ZV_EXPORT std::u16string InsertTriggerSQL(const TrackedTable& table, std::u16string_view triggerName, int alter,
                                          std::u16string_view timeExpression);
ZV_EXPORT std::u16string UpdateTriggerSQL(const TrackedTable& table, std::u16string_view triggerName, int alter,
                                          std::u16string_view timeExpression);
ZV_EXPORT std::u16string DeleteTriggerSQL(const TrackedTable& table, std::u16string_view triggerName, int alter,
                                          std::u16string_view timeExpression);
// One row per trigger of that name on [schema].[table].
ZV_EXPORT std::u16string TriggerExistsSQL(std::u16string_view schema, std::u16string_view table,
                                          std::u16string_view triggerName);
// Drops [schema].[trigger] when it exists.
ZV_EXPORT std::u16string DropTriggerSQL(std::u16string_view schema, std::u16string_view triggerName);

}  // namespace zv
