// Builds the change-tracking triggers, the history store and the key texts from descriptions, and reads key texts back.

#include "structure/ZVChangeTracking.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/ZVSqlTypeFacts.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVIndexInfo.h"
#include "model/CZVTableInfo.h"

namespace zv {
namespace {

// Builds the insert, update and delete triggers that record which rows of a table changed, and
// checks that the table can be recorded at all. A row is identified by a key text, its key columns
// written as tagged values, which the triggers compute from the inserted and deleted rows. Entries
// go to the history store of the table's schema with state 1 for inserted, 2 for updated and 3 for
// deleted. The trigger builders do not check lengths, so CheckTrackable has to pass first, with
// the widths that HistoryStoreWidthsSQL asks for. Problems are thrown as exceptions.
[[noreturn]] void Refuse(const std::u16string& text) { throw CZVMSSQLAzureException(text, 1); }

std::u16string FullName(std::u16string_view schema, std::u16string_view name) {
    return BracketName(schema) + u"." + BracketName(name);
}

// The store is looked for in the tracked table's own schema. Entries hold only the bare table
// name, so one store shared by several schemas would mix up tables of the same name.
std::u16string HistoryName(std::u16string_view schema) { return FullName(schema, kHistoryStoreName); }

// The type name without a length part: "nvarchar(50)" gives "NVARCHAR".
std::u16string BaseType(const CZVFieldInfo& field) {
    std::u16string type = field.GetSQLType();
    const std::size_t open = type.find(u'(');
    if (open != std::u16string::npos) type.resize(open);
    // The type comparisons below are exact and use upper-case names, so the case must be settled
    // here.
    return ToUpper(Trim(type));
}

// The length written in the type text ("NVARCHAR(50)"), else the column's
// length; -1 for MAX.
long DeclaredLength(const CZVFieldInfo& field) {
    const std::u16string type = field.GetSQLType();
    const std::size_t open = type.find(u'(');
    if (open != std::u16string::npos) {
        const std::u16string inner = Trim(std::u16string_view(type).substr(open + 1));
        // Callers reject lengths below 1, so -1 marks the column as one without a bounded text.
        if (EqualsNoCase(inner.substr(0, 3), u"MAX")) return -1;
        long n = 0;
        // Reading stops at the first character that is not a digit: "50)" gives 50 and "10,2)"
        // gives 10. Text that starts with no digit gives 0, which MaxKeyValueLength also takes as
        // no usable length.
        for (char16_t c : inner) {
            if (c < u'0' || c > u'9') break;
            n = n * 10 + (c - u'0');
        }
        return n;
    }
    return field.GetSQLLength();
}

bool OneOf(const std::u16string& type, std::initializer_list<const char16_t*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char16_t* n) { return type == n; });
}

// The CONVERT style that writes every digit of a value of this type, 0 when
// a plain CAST does: datetime cast to text keeps only minutes, float six
// digits, money two decimals, and a binary cast reads the bytes as
// characters (dropping an odd trailing byte).
int KeepAllDigitsStyle(const std::u16string& type) {
    const SqlTypeFacts& facts = TypeFacts(type);
    if (facts.date == SqlDateKind::kDateTime || facts.date == SqlDateKind::kSmallDateTime ||
        facts.date == SqlDateKind::kDateTime2 || facts.date == SqlDateKind::kDateTimeOffset)
        return 126;
    if (facts.group == SqlTypeGroup::kApproxNumber) return 3;
    if (OneOf(type, {u"MONEY", u"SMALLMONEY"})) return 2;
    if ((facts.group == SqlTypeGroup::kBinary && !facts.longLegacy) || facts.group == SqlTypeGroup::kRowVersion) return 1;
    return 0;
}

// CHAR, VARCHAR, NCHAR, NVARCHAR and SYSNAME: the texts a key may hold.
bool IsTextType(const std::u16string& type) {
    const SqlTypeFacts& facts = TypeFacts(type);
    return facts.group == SqlTypeGroup::kText && facts.comparable;
}

CZVIndexInfo* KeyIndex(CZVTableInfo& info) { return info.GetRowKeyIndex(); }

std::u16string KeyElement(const CZVFieldInfo& field, std::u16string_view alias) {
    const std::u16string literalName = EscapeLiteral(field.GetName());
    const std::u16string column = std::u16string(alias) + u"." + BracketName(field.GetName());
    const std::u16string type = BaseType(field);
    std::u16string value;
    if (type == u"UNIQUEIDENTIFIER") {
        value = u"N'{'+CAST (" + column + u" AS NVARCHAR(400))+N'}'";
    } else if (const int style = KeepAllDigitsStyle(type)) {
        value = Format(u"CONVERT(NVARCHAR(400), %s, %d)", column, style);
    } else if (IsTextType(type)) {
        value = u"CAST (" + column + u" COLLATE DATABASE_DEFAULT AS NVARCHAR(400))";
    } else {
        value = u"CAST (" + column + u" AS NVARCHAR(400))";
    }
    // NULL has an element of its own, <c/>, which no <c>value</c> can be:
    // with an empty element a unique key (id, c) gave (7, NULL) and (7, '')
    // one entry. CASE rather than ISNULL around the concatenation, so that
    // the text does not hang on the session's CONCAT_NULL_YIELDS_NULL.
    return Format(u"CASE WHEN %s IS NULL THEN N'<%s/>' ELSE N'<%s>'+%s+N'</%s>' END", column, literalName,
                  literalName, value, literalName);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The bytes of "0x0aff" (CONVERT style 1); false for any other text.
bool DecodeHex(std::u16string_view text, std::vector<unsigned char>& bytes) {
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    if (text.size() < 2 || text.size() % 2 != 0 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X'))
        return false;
    bytes.clear();
    for (std::size_t p = 2; p < text.size(); p += 2) {
        const int hi = digit(text[p]);
        const int lo = digit(text[p + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return true;
}

// The parts of the statements that every trigger shares.
struct Parts {
    std::u16string verb;       // CREATE or ALTER
    std::u16string trigger;    // the trigger name, for use between brackets
    std::u16string table;      // [schema].[table]
    std::u16string history;    // [schema].[history_store]
    std::u16string tableName;  // the bare name, for use inside N'...'
};

// A nonzero alter gives ALTER, which the server accepts only for a trigger that exists;
// TriggerExistsSQL can tell.
Parts PartsOf(const TrackedTable& t, std::u16string_view triggerName, int alter) {
    // The values are matched to the fields of Parts by position. All of them are strings, so a
    // swapped pair would still compile and only show in the finished statement.
    return Parts{alter ? u"ALTER" : u"CREATE", EscapeBracketName(triggerName), FullName(t.schema, t.name),
                 HistoryName(t.schema), EscapeLiteral(t.name)};
}

// A key the other side had at the last synchronisation and that is inserted
// again (DELETE id 1, INSERT id 1): its row there is replaced, so the entry
// becomes an update rather than an insert. Were it recorded as an insert, a
// later delete would remove the entry as that of a row the other side never
// saw, and the other side would keep the deleted row.
std::u16string ReinsertedAsUpdate(const std::u16string& history, const std::u16string& keys) {
    return Format(u"UPDATE %s SET [%s] = @time_mark, [%s] = 2 WHERE [%s] = @tbl_name AND [%s] <> 1 AND [%s] IN %s; ",
                  history, kHistoryTimeMark, kHistoryRecordState, kHistoryTableName, kHistoryRecordState,
                  kHistoryKeySrc, keys);
}

// Before the entries of deleted keys are rewritten: a deleted row that had
// moved to its key (UPDATE id 1 -> 5, DELETE id 5) leaves its old key, which
// the other side still has, only in pk_date_dest of the entry being
// replaced. That key keeps an entry of its own: a delete, or, when a row
// was inserted under it since, an update of the row the other side has.
std::u16string KeepMovedFromKeys(const std::u16string& history, const std::u16string& keys) {
    const std::u16string moved = Format(
        u"(SELECT [%s] FROM %s WHERE [%s] = @tbl_name AND [%s] <> 1 AND [%s] <> [%s] AND [%s] IN %s)",
        kHistoryKeyDest, history, kHistoryTableName, kHistoryRecordState, kHistoryKeyDest, kHistoryKeySrc,
        kHistoryKeySrc, keys);
    return Format(u"UPDATE %s SET [%s] = @time_mark, [%s] = 2 WHERE [%s] = @tbl_name AND [%s] = 1 AND [%s] IN %s; "
                  u"\t\tINSERT INTO %s([%s],[%s],[%s],[%s],[%s]) SELECT DISTINCT @time_mark, @tbl_name, h.[%s], "
                  u"h.[%s], 3 FROM %s AS h WHERE h.[%s] = @tbl_name AND h.[%s] <> 1 AND h.[%s] <> h.[%s] AND h.[%s] "
                  u"IN %s AND h.[%s] NOT IN (SELECT [%s] FROM %s WHERE [%s] = @tbl_name); \t\t",
                  history, kHistoryTimeMark, kHistoryRecordState, kHistoryTableName, kHistoryRecordState,
                  kHistoryKeySrc, moved, history, kHistoryTimeMark, kHistoryTableName, kHistoryKeySrc,
                  kHistoryKeyDest, kHistoryRecordState, kHistoryKeyDest, kHistoryKeyDest, history, kHistoryTableName,
                  kHistoryRecordState, kHistoryKeyDest, kHistoryKeySrc, kHistoryKeySrc, keys, kHistoryKeyDest,
                  kHistoryKeySrc, history, kHistoryTableName);
}

}  // namespace

// Gives the key columns in index order, which fixes the order of the tags in the key text. The
// list is never empty, since each case without a usable key throws. The pointers belong to the
// table description and are valid only as long as it is.
std::vector<CZVFieldInfo*> TrackingKeyColumns(const TrackedTable& table) {
    if (table.info == nullptr) Refuse(u"No table description to build change-tracking triggers from");
    CZVIndexInfo* index = KeyIndex(*table.info);
    const std::u16string full = FullName(table.schema, table.name);
    if (index == nullptr)
        Refuse(Format(u"The table %s has no primary key and no unique index: its changed rows cannot be "
                      u"identified, so it cannot be tracked",
                      full));
    std::vector<CZVFieldInfo*> columns;
    for (CZVIndexFieldInfo* entry : index->fields) {
        if (entry == nullptr) continue;
        CZVFieldInfo* field = table.info->GetFieldByName(entry->GetFieldName());
        // A column that cannot be found stops the work rather than being left out: with part of
        // the key missing, different rows could get the same key text.
        if (field == nullptr)
            Refuse(Format(u"The key of %s names the column %s, which the table does not have", full,
                          entry->GetFieldName()));
        columns.push_back(field);
    }
    if (columns.empty()) Refuse(Format(u"The key index of %s has no columns, so it cannot be tracked", full));
    return columns;
}

std::u16string TrackingKeyExpression(const TrackedTable& table, std::u16string_view alias) {
    std::u16string out;
    for (CZVFieldInfo* field : TrackingKeyColumns(table)) {
        if (!out.empty()) out += u"+";
        out += KeyElement(*field, alias);
    }
    // Explicit, so that every comparison with the store's column (IN, =,
    // <>) is binary even where a text part carries DATABASE_DEFAULT.
    if (table.binaryKeys) out = u"(" + out + u") COLLATE " + kHistoryKeyCollation;
    return out;
}

std::vector<TrackingKeyPart> ParseTrackingKey(std::u16string_view text, const std::vector<std::u16string>& columns) {
    auto refuse = [&] {
        std::u16string names;
        for (const std::u16string& c : columns) names += (names.empty() ? u"" : u", ") + c;
        Refuse(Format(u"\"%s\" is not a key text of the columns (%s)", text, names));
    };
    std::vector<TrackingKeyPart> out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::u16string& name = columns[i];
        const std::u16string open = u"<" + name + u">";
        const std::u16string null = u"<" + name + u"/>";
        const std::u16string close = u"</" + name + u">";
        if (StartsWith(text.substr(at), null)) {
            out.push_back(TrackingKeyPart{name, std::nullopt});
            at += null.size();
            continue;
        }
        if (!StartsWith(text.substr(at), open)) refuse();
        at += open.size();
        std::size_t end = std::u16string_view::npos;
        if (i + 1 == columns.size()) {
            if (text.size() >= at + close.size() && text.substr(text.size() - close.size()) == close)
                end = text.size() - close.size();
        } else {
            // The first </c> that the next column's element follows.
            const std::u16string nextOpen = u"<" + columns[i + 1] + u">";
            const std::u16string nextNull = u"<" + columns[i + 1] + u"/>";
            for (std::size_t p = text.find(close, at); p != std::u16string_view::npos; p = text.find(close, p + 1)) {
                const std::u16string_view rest = text.substr(p + close.size());
                if (StartsWith(rest, nextOpen) || StartsWith(rest, nextNull)) {
                    end = p;
                    break;
                }
            }
        }
        if (end == std::u16string_view::npos) refuse();
        out.push_back(TrackingKeyPart{name, std::u16string(text.substr(at, end - at))});
        at = end + close.size();
    }
    if (at != text.size()) refuse();
    return out;
}

std::vector<TrackingKeyPart> ParseTrackingKey(std::u16string_view text, const TrackedTable& table) {
    std::vector<std::u16string> names;
    for (CZVFieldInfo* field : TrackingKeyColumns(table)) names.push_back(field->GetName());
    return ParseTrackingKey(text, names);
}

std::u16string TrackingKeyJoin(const TrackedTable& table) {
    // In a binary store the key text is the entry's identity, so rows pair
    // when their texts are equal: under a case-insensitive key an update
    // from 'a' to 'A' keeps the row but changes its text, and pairing it on
    // the column would move its entry onto <k>A</k>, which may still hold
    // the entry of a deleted row.
    if (table.binaryKeys)
        return TrackingKeyExpression(table, u"deleted") + u" = " + TrackingKeyExpression(table, u"inserted");
    std::u16string out;
    for (CZVFieldInfo* field : TrackingKeyColumns(table)) {
        const std::u16string c = BracketName(field->GetName());
        if (!out.empty()) out += u" AND ";
        out += Format(u"(deleted.%s = inserted.%s OR (deleted.%s IS NULL AND inserted.%s IS NULL))", c, c, c, c);
    }
    return out;
}

// Gives the longest text that KeyElement can produce for a value of this column, without the tags.
// No value means that the type has no known bound, and CheckTrackable then refuses the table.
std::optional<long> MaxKeyValueLength(const CZVFieldInfo& field) {
    const std::u16string type = BaseType(field);
    if (IsTextType(type)) {
        // SYSNAME carries no length in its type text, so its 128 characters are set here.
        const long n = type == u"SYSNAME" ? 128 : DeclaredLength(field);
        if (n < 1) return std::nullopt;
        return n;
    }
    if (OneOf(type, {u"BINARY", u"VARBINARY"})) {
        const long n = DeclaredLength(field);
        if (n < 1) return std::nullopt;
        // VARBINARY(16), for example, gives 2 * 16 + 2 = 34.
        return 2 * n + 2;  // 0x and two digits a byte
    }
    if (type == u"DECIMAL" || type == u"NUMERIC") {
        // The precision is taken from the column's length; when that is not positive, the largest
        // precision, 38, is assumed. A precision of 10 gives 12.
        const long p = field.GetSQLLength();
        return (p > 0 ? p : 38) + 2;  // sign and decimal point
    }
    struct Fixed {
        const char16_t* type;
        long length;
    };
    // These lengths belong to the text forms chosen in KeyElement and KeepAllDigitsStyle, so a
    // changed style needs its length checked here. INT has 11 for -2147483648, ten digits and a
    // sign. A type that is not listed falls through to no value.
    static const Fixed kFixed[] = {
        {u"BIT", 1},       {u"TINYINT", 3},        {u"SMALLINT", 6},           {u"INT", 11},
        {u"BIGINT", 20},   {u"MONEY", 22},         {u"SMALLMONEY", 13},        {u"REAL", 16},
        {u"FLOAT", 24},    {u"DATE", 10},          {u"TIME", 16},              {u"SMALLDATETIME", 23},
        {u"DATETIME", 23}, {u"DATETIME2", 27},     {u"DATETIMEOFFSET", 34},    {u"UNIQUEIDENTIFIER", 38},
        {u"TIMESTAMP", 18}, {u"ROWVERSION", 18},
    };
    for (const Fixed& f : kFixed)
        if (type == f.type) return f.length;
    return std::nullopt;
}

// Adds up the worst case of each key column with its tags. One INT column named id gives 2 * 2 + 5
// + 11 = 20, the 5 being the characters < > < / > around the two names. A single unbounded column
// leaves the whole key without a length.
std::optional<long> MaxKeyTextLength(const TrackedTable& table) {
    long total = 0;
    for (CZVFieldInfo* field : TrackingKeyColumns(table)) {
        const std::optional<long> value = MaxKeyValueLength(*field);
        if (!value) return std::nullopt;
        // <name>value</name>
        total += 2 * static_cast<long>(field->GetName().size()) + 5 + *value;
    }
    return total;
}

std::u16string HistoryStoreFactsSQL(std::u16string_view schema) {
    const std::u16string store = TextLiteral(HistoryName(schema), true);
    return Format(u"SELECT COL_LENGTH(%s, N'%s'), COL_LENGTH(%s, N'%s'), COL_LENGTH(%s, N'%s'), (SELECT "
                  u"collation_name FROM sys.columns WHERE object_id = OBJECT_ID(%s) AND name = N'%s')",
                  store, kHistoryTableName, store, kHistoryKeySrc, store, kHistoryKeyDest, store, kHistoryKeySrc);
}

bool IsBinaryCollation(std::u16string_view name) {
    const std::u16string upper = ToUpper(Trim(name));
    auto endsWith = [&](std::u16string_view tail) {
        return upper.size() >= tail.size() && std::u16string_view(upper).substr(upper.size() - tail.size()) == tail;
    };
    return endsWith(u"_BIN") || endsWith(u"_BIN2");
}

std::u16string HistoryStoreSQL(std::u16string_view schema, CZVTableInfo& store) {
    std::u16string clauses;
    for (CZVFieldInfo* field : store.fields) {
        auto* azure = dynamic_cast<CZVMSSQLAzureFieldInfo*>(field);
        if (azure == nullptr) Refuse(u"The history store's columns must be SQL Server column descriptions");
        std::u16string clause = BracketName(field->GetName()) + u" " + ToUpper(azure->BuildTypeString());
        if (EqualsNoCase(field->GetName(), kHistoryKeySrc) || EqualsNoCase(field->GetName(), kHistoryKeyDest))
            clause += std::u16string(u" COLLATE ") + kHistoryKeyCollation;
        clause += field->GetNULLable() ? u" NULL" : u" NOT NULL";
        clauses += (clauses.empty() ? u"" : u", ") + clause;
    }
    for (CZVIndexInfo* index : store.indexes) {
        auto* azure = dynamic_cast<CZVMSSQLAzureIndexInfo*>(index);
        if (azure == nullptr || !index->GetPrimaryKey())
            Refuse(u"The history store's one index is its primary key, an SQL Server index description");
        clauses += u", " + azure->BuildIndexInfo();
    }
    return Format(u"CREATE TABLE %s (%s)", FullName(schema, store.GetName()), clauses);
}

std::vector<CZVVariant> TrackingKeyValues(std::u16string_view text, const TrackedTable& table) {
    const std::vector<CZVFieldInfo*> columns = TrackingKeyColumns(table);
    const std::vector<TrackingKeyPart> parts = ParseTrackingKey(text, table);
    std::vector<CZVVariant> out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const DataTypes type = columns[i]->GetDataType();
        CZVVariant value;
        value.SetType(type);
        if (!parts[i].value) {
            out.push_back(value);
            continue;
        }
        const std::u16string& part = *parts[i].value;
        if (type == dtBinary) {
            std::vector<unsigned char> bytes;
            if (!DecodeHex(part, bytes))
                Refuse(Format(u"The key part \"%s\" of the column %s is no binary value (0x...)", part,
                              columns[i]->GetName()));
            out.emplace_back(bytes.data(), static_cast<int>(bytes.size()), dtBinary);
        } else if (type == dtDateTime) {
            // CONVERT style 126 writes 2024-01-02T03:04:05.123.
            std::u16string date = part;
            if (date.size() > 10 && date[10] == u'T') date[10] = u' ';
            out.emplace_back(date, dtDateTime);
        } else {
            out.emplace_back(part, type);
        }
    }
    return out;
}

std::u16string ColumnCollationsSQL(std::u16string_view schema, std::u16string_view table) {
    return Format(u"SELECT name, collation_name FROM sys.columns WHERE object_id = OBJECT_ID(%s) AND collation_name "
                  u"IS NOT NULL",
                  TextLiteral(FullName(schema, table), true));
}

void CheckTrackable(const TrackedTable& table, const HistoryStoreFacts& store,
                    const std::vector<ColumnCollation>& collations) {
    const std::u16string full = FullName(table.schema, table.name);
    const std::u16string history = HistoryName(table.schema);
    if (store.tableName == 0 || store.keySrc == 0 || store.keyDest == 0)
        Refuse(Format(u"The history store %s with the columns table_name, pk_date_src and pk_date_dest does not "
                      u"exist: create it before installing the triggers of %s",
                      history, full));
    // Its triggers would record their own entries.
    if (EqualsNoCase(table.name, kHistoryStoreName))
        Refuse(Format(u"%s is the history store itself and cannot be tracked", full));
    const long nameLength = static_cast<long>(table.name.size());
    if (store.tableName != -1 && nameLength > store.tableName)
        Refuse(Format(u"The name of %s has %d characters, but the table_name column of %s holds only %d", full,
                      nameLength, history, store.tableName));
    for (CZVFieldInfo* field : TrackingKeyColumns(table)) {
        if (!MaxKeyValueLength(*field))
            Refuse(Format(u"The key column %s of %s has the type %s, whose values have no bounded text form: "
                          u"the table cannot be tracked",
                          field->GetName(), full, field->GetSQLType()));
    }
    // A store made before its key texts were binary compares them in its own
    // collation: a key column that tells apart more (Latin1_General_CS_AS
    // keeps 'A' and 'a') would give it two rows whose entries are one, and
    // the second row's insert would fail on the store's unique key.
    if (!IsBinaryCollation(store.keyCollation)) {
        for (CZVFieldInfo* field : TrackingKeyColumns(table)) {
            for (const ColumnCollation& c : collations) {
                if (!EqualsNoCase(c.column, field->GetName()) || EqualsNoCase(c.collation, store.keyCollation))
                    continue;
                Refuse(Format(u"The key column %s of %s compares in the collation %s, but %s compares key texts "
                              u"in %s: keys the table keeps apart could become one entry and fail its users' "
                              u"statements. Give the store's pk_date_src and pk_date_dest the collation %s (or "
                              u"create the store anew) to track this table",
                              field->GetName(), full, c.collation, history, store.keyCollation, kHistoryKeyCollation));
            }
        }
    }
    long limit = std::min(kTriggerKeyWidth, kHistoryIndexKeyBytes / 2 - nameLength);
    if (store.keySrc != -1) limit = std::min(limit, store.keySrc);
    if (store.keyDest != -1) limit = std::min(limit, store.keyDest);
    const long longest = *MaxKeyTextLength(table);
    if (longest > limit)
        Refuse(Format(u"Key texts of %s can be %d characters long, but %s keeps at most %d for this table: "
                      u"longer keys would be cut and could collide, so the table is not tracked",
                      full, longest, history, limit));
}

// The offset is written into the trigger text, so it stays as it was when the trigger was built,
// while getdate() runs anew each time the trigger fires. A negative offset moves the time back.
std::u16string TimeExpression(long offsetSeconds) { return Format(u"DATEADD(second, %d, getdate())", offsetSeconds); }

long ClockOffsetSeconds(std::u16string_view serverText, double localOleDate) {
    double server = 0.0;
    if (!ParseOleDate(Trim(serverText), server))
        Refuse(Format(u"The server's time \"%s\" is not a date; the change-tracking time cannot be set",
                      std::u16string(serverText)));
    // OLE dates count days, so the difference is multiplied by the 86400 seconds of a day. A local
    // 45000.5 against a server 45000.0 gives 43200, to be added to the server's clock. Rounding
    // keeps a tiny floating-point error from costing a whole second.
    return std::lround((localOleDate - server) * 86400.0);
}

// Gives the local time in whole seconds, the counterpart to the server time in ClockOffsetSeconds.
// It returns 0.0 when the local time cannot be had, so a caller has to tell that from a real date.
double LocalOleDateNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    double out = 0.0;
    if (localtime_r(&now, &local) == nullptr) return out;
    OleDateParts parts;
    // std::tm counts years from 1900 and months from 0.
    parts.year = local.tm_year + 1900;
    parts.month = local.tm_mon + 1;
    parts.day = local.tm_mday;
    parts.hour = local.tm_hour;
    parts.minute = local.tm_min;
    parts.second = std::min(local.tm_sec, 59);  // a leap second counts as the one before
    OleDateFromParts(parts, out);
    return out;
}

std::u16string InsertTriggerSQL(const TrackedTable& table, std::u16string_view triggerName, int alter,
                                std::u16string_view timeExpression) {
    const Parts p = PartsOf(table, triggerName, alter);
    const std::u16string keyIns = TrackingKeyExpression(table, u"inserted");
    return Format(u"%s TRIGGER [%s] ON %s AFTER INSERT AS BEGIN SET NOCOUNT ON;\t\tDECLARE @time_mark DATETIME; "
                  u"\t\tDECLARE @tbl_name NVARCHAR(400); \tDECLARE @rec_state int; \t\tSET @time_mark = %s; "
                  u"\t\tSET @rec_state = %d; \tSET @tbl_name = N'%s'; \t\t%sDELETE FROM %s WHERE [%s] = @tbl_name "
                  u"AND [%s] = 1 AND [%s] IN (SELECT %s FROM inserted); \t\tINSERT INTO %s([%s],[%s],[%s],[%s],[%s] "
                  u") SELECT @time_mark, @tbl_name, %s, %s, @rec_state FROM inserted \t\tWHERE %s NOT IN (SELECT "
                  u"[%s] FROM %s WHERE [%s] = @tbl_name);  \t\tEND",
                  p.verb, p.trigger, p.table, timeExpression, 1, p.tableName,
                  ReinsertedAsUpdate(p.history, u"(SELECT " + keyIns + u" FROM inserted)"), p.history,
                  kHistoryTableName, kHistoryRecordState, kHistoryKeySrc, keyIns, p.history, kHistoryTimeMark,
                  kHistoryTableName, kHistoryKeySrc, kHistoryKeyDest, kHistoryRecordState, keyIns, keyIns, keyIns,
                  kHistoryKeySrc, p.history, kHistoryTableName);
}

std::u16string UpdateTriggerSQL(const TrackedTable& table, std::u16string_view triggerName, int alter,
                                std::u16string_view timeExpression) {
    const Parts p = PartsOf(table, triggerName, alter);
    const std::u16string keyIns = TrackingKeyExpression(table, u"inserted");
    const std::u16string keyDel = TrackingKeyExpression(table, u"deleted");
    const std::u16string join = TrackingKeyJoin(table);
    const std::u16string& h = p.history;

    // One row: the entry of the old key follows the row to its new key.
    const std::u16string single = Format(
        u"SELECT @pk_d_old = %s FROM deleted; \t\tSELECT @pk_d = %s FROM inserted; \t\tSET @rs = 0; \t\tSELECT "
        u"@rs = [%s] FROM %s WHERE [%s] = @tbl_name AND [%s] = @pk_d_old; \t\tIF @rs = 0 \t\tINSERT INTO "
        u"%s([%s],[%s],[%s],[%s],[%s])  \t\tVALUES (@time_mark, @tbl_name, @pk_d,@pk_d_old, @rec_state ); "
        u"\t\tELSE \t\tUPDATE %s SET [%s] = @time_mark, [%s] = @pk_d \t\tWHERE [%s] = @tbl_name AND [%s] = "
        u"@pk_d_old;",
        keyDel, keyIns, kHistoryRecordState, h, kHistoryTableName, kHistoryKeySrc, h, kHistoryTimeMark,
        kHistoryTableName, kHistoryKeySrc, kHistoryKeyDest, kHistoryRecordState, h, kHistoryTimeMark, kHistoryKeySrc,
        kHistoryTableName, kHistoryKeySrc);

    // Several rows: rows whose key stayed are paired on the key and recorded
    // as updates, their entries moved to the new text first. The insert asks
    // for the new text: a key the table holds equal may be written otherwise
    // ('b' updated to 'b ' in a store made before), and asking for the old
    // text would add a second entry beside the moved one...
    std::u16string multi = Format(
        u"UPDATE %s SET [%s] = I.fTimeMark, [%s] = I.fValNew\tFROM ( \t\t\t\t\t\t SELECT @time_mark AS fTimeMark, "
        u"%s AS fValNew, %s AS fValOld FROM deleted, inserted \t\t\t\t\t\t WHERE %s) I \t\t\t\t\t\t WHERE [%s] = "
        u"@tbl_name AND [%s] = I.fValOld; \t\t\t\t\t\t INSERT INTO %s([%s],[%s],[%s],[%s],[%s])  \t\t\t\t\t\t "
        u"SELECT @time_mark, @tbl_name, %s, %s, @rec_state FROM deleted, inserted \t\t\t\t\t\t WHERE %s AND %s "
        u"NOT IN (SELECT [%s] FROM %s WHERE [%s] = @tbl_name);",
        h, kHistoryTimeMark, kHistoryKeySrc, keyIns, keyDel, join, kHistoryTableName, kHistoryKeySrc, h,
        kHistoryTimeMark, kHistoryTableName, kHistoryKeySrc, kHistoryKeyDest, kHistoryRecordState, keyIns, keyDel,
        join, keyIns, kHistoryKeySrc, h, kHistoryTableName);
    // ...and a key that changed is a delete of the old key and an insert of
    // the new one (UPDATE T SET id = id + 10 must not go unrecorded): the
    // entries move as the delete and insert triggers move them, a new key
    // whose delete is recorded becoming an update.
    const std::u16string oldKeys = Format(u"(SELECT %s FROM deleted WHERE NOT EXISTS (SELECT * FROM inserted WHERE %s))",
                                          keyDel, join);
    const std::u16string newKeys = Format(u"(SELECT %s FROM inserted WHERE NOT EXISTS (SELECT * FROM deleted WHERE %s))",
                                          keyIns, join);
    const std::u16string columns = Format(u"%s([%s],[%s],[%s],[%s],[%s])", h, kHistoryTimeMark, kHistoryTableName,
                                          kHistoryKeySrc, kHistoryKeyDest, kHistoryRecordState);
    multi += Format(
        u" \t\t\t\t\t\t %sDELETE FROM %s WHERE [%s] = @tbl_name AND [%s] <> 1 AND [%s] IN %s; \t\t\t\t\t\t INSERT "
        u"INTO %s  \t\t\t\t\t\t SELECT @time_mark, @tbl_name, %s, %s, 3 FROM deleted WHERE NOT EXISTS (SELECT * "
        u"FROM inserted WHERE %s) AND %s NOT IN (SELECT [%s] FROM %s WHERE [%s] = @tbl_name); \t\t\t\t\t\t DELETE "
        u"FROM %s WHERE [%s] = @tbl_name AND [%s] = 1 AND [%s] IN %s; \t\t\t\t\t\t %sDELETE FROM %s WHERE [%s] = "
        u"@tbl_name AND [%s] = 1 AND [%s] IN %s; \t\t\t\t\t\t INSERT INTO %s  \t\t\t\t\t\t SELECT @time_mark, "
        u"@tbl_name, %s, %s, 1 FROM inserted WHERE NOT EXISTS (SELECT * FROM deleted WHERE %s) AND %s NOT IN (SELECT "
        u"[%s] FROM %s WHERE [%s] = @tbl_name);",
        KeepMovedFromKeys(h, oldKeys), h, kHistoryTableName, kHistoryRecordState, kHistoryKeySrc, oldKeys, columns,
        keyDel, keyDel, join, keyDel, kHistoryKeySrc, h, kHistoryTableName, h, kHistoryTableName, kHistoryRecordState,
        kHistoryKeySrc, oldKeys, ReinsertedAsUpdate(h, newKeys), h, kHistoryTableName, kHistoryRecordState,
        kHistoryKeySrc, newKeys, columns, keyIns, keyIns, join, keyIns, kHistoryKeySrc, h, kHistoryTableName);

    // A single row whose new key already has an entry (its row was deleted
    // before) takes the several-rows way: moving the old key's entry onto
    // the new key would give the store two entries of one key.
    const std::u16string singleOnly = Format(
        u" AND NOT EXISTS (SELECT * FROM %s AS h, deleted, inserted WHERE h.[%s] = @tbl_name AND h.[%s] = %s AND "
        u"%s <> %s)",
        h, kHistoryTableName, kHistoryKeySrc, keyIns, keyIns, keyDel);

    return Format(u"%s TRIGGER [%s] ON %s FOR UPDATE\tAS BEGIN  SET NOCOUNT ON;\t\tDECLARE @time_mark DATETIME; "
                  u"\t\tDECLARE @tbl_name NVARCHAR(400);\t\tDECLARE @rec_state int;\t\tDECLARE @pk_d_old "
                  u"NVARCHAR(400);\t\tDECLARE @pk_d NVARCHAR(400);\t\tDECLARE @rs int;\t\tDECLARE @rcount int;\t\tSET "
                  u"@time_mark = %s; \t\tSET @tbl_name = N'%s'; \t\tSET @rec_state = %d; \t\tSELECT @rcount = "
                  u"count(*) FROM inserted; \t\tIf @rcount = 1%s \t\tBEGIN \t\t%s \t\tEND \t\tELSE \t\tBEGIN \t\t%s "
                  u"\t\tEND \t\tEND",
                  p.verb, p.trigger, p.table, timeExpression, p.tableName, 2, singleOnly, single, multi);
}

std::u16string DeleteTriggerSQL(const TrackedTable& table, std::u16string_view triggerName, int alter,
                                std::u16string_view timeExpression) {
    const Parts p = PartsOf(table, triggerName, alter);
    const std::u16string keyDel = TrackingKeyExpression(table, u"deleted");
    const std::u16string& h = p.history;
    return Format(u"%s TRIGGER [%s] ON %s AFTER DELETE AS BEGIN SET NOCOUNT ON;\t\tDECLARE @time_mark DATETIME; "
                  u"\t\tDECLARE @tbl_name NVARCHAR(400); \t\tDECLARE @rec_state int; \t\tSET @time_mark = %s; "
                  u"\t\tSET @rec_state = %d; \t\tSET @tbl_name = N'%s'; \t\t%sDELETE FROM %s WHERE [%s] = @tbl_name "
                  u"AND [%s] <> 1 AND [%s] IN (SELECT %s FROM deleted); \t\tINSERT INTO %s([%s],[%s],[%s],[%s],[%s] "
                  u") SELECT @time_mark, @tbl_name, %s, %s, @rec_state FROM deleted \t\tWHERE %s NOT IN (SELECT [%s] "
                  u"FROM %s WHERE [%s] = @tbl_name);  \t\tDELETE FROM %s WHERE [%s] = @tbl_name AND [%s] = 1 AND "
                  u"[%s] IN (SELECT %s FROM deleted); \t\tEND",
                  p.verb, p.trigger, p.table, timeExpression, 3, p.tableName,
                  KeepMovedFromKeys(h, u"(SELECT " + keyDel + u" FROM deleted)"), h, kHistoryTableName,
                  kHistoryRecordState, kHistoryKeySrc, keyDel, h, kHistoryTimeMark, kHistoryTableName, kHistoryKeySrc,
                  kHistoryKeyDest, kHistoryRecordState, keyDel, keyDel, keyDel, kHistoryKeySrc, h, kHistoryTableName,
                  h, kHistoryTableName, kHistoryRecordState, kHistoryKeySrc, keyDel);
}

// The match on parent_id limits the answer to triggers of this table. If the table does not exist,
// OBJECT_ID gives NULL and no row comes back, just as for a missing trigger.
std::u16string TriggerExistsSQL(std::u16string_view schema, std::u16string_view table,
                                std::u16string_view triggerName) {
    return Format(u"SELECT name FROM sys.triggers WHERE parent_id = OBJECT_ID(%s) AND name = %s",
                  TextLiteral(FullName(schema, table), true), TextLiteral(triggerName, true));
}

// A table's trigger lives in the schema of its table, so the schema and trigger name are enough to
// find it. The name is used as a text literal for OBJECT_ID and as an identifier for DROP; when no
// such trigger exists, the statement does nothing.
std::u16string DropTriggerSQL(std::u16string_view schema, std::u16string_view triggerName) {
    const std::u16string trigger = FullName(schema, triggerName);
    return Format(u"IF OBJECT_ID(%s, N'TR') IS NOT NULL\t\tDROP TRIGGER %s", TextLiteral(trigger, true), trigger);
}

}  // namespace zv
