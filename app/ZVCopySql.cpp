// Statement texts of zvmssql copy and sync: table selection, catalog facts, content sums, state rows, key conditions.
#include "app/ZVCopySql.h"

#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zvapp::copysql {

namespace {

// Turns names and facts handed in by the caller into T-SQL text and decides by pattern which
// tables take part; no state is held between calls. Names used as identifiers go through
// BracketName and values through TextLiteral, so a new statement should do the same. The column
// query supplies the facts that ContentPart turns into one expression per column, and
// ContentSumQuery joins these, hashes each row and adds up the hashes. The state statements need
// the table from CreateStateTableStatement to exist first. Foreign keys pointing at a table have
// to be dropped before EmptyTableStatement can run on it, and are added again once the rows are
// in.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Compares the whole type name, so "varchar" does not cover "nvarchar" and each type a branch is
// meant for has to be listed.
bool TypeIs(const ColumnFact& c, std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names)
        if (zv::EqualsNoCase(c.type, n)) return true;
    return false;
}

std::u16string N(const std::u16string& text) { return zv::TextLiteral(text, true); }

// An empty result so far marks the first part, so the parts have to be non-empty: a leading empty
// one would lose its separator.
std::u16string Join(const std::vector<std::u16string>& parts, const std::u16string& by) {
    std::u16string out;
    for (const auto& p : parts) out += (out.empty() ? u"" : by) + p;
    return out;
}

std::u16string BracketList(const std::vector<std::u16string>& names) {
    std::vector<std::u16string> b;
    for (const auto& n : names) b.push_back(zv::BracketName(n));
    return Join(b, u", ");
}

// sys.foreign_keys writes NO_ACTION, CASCADE, SET_NULL, SET_DEFAULT; the
// statement wants the words with blanks. Anything else is NO ACTION.
std::u16string ActionWords(const std::u16string& desc) {
    // The text ends up in the statement unquoted, so only these fixed words are returned and never
    // the input itself.
    if (zv::EqualsNoCase(desc, u"CASCADE")) return u"CASCADE";
    if (zv::EqualsNoCase(desc, u"SET_NULL")) return u"SET NULL";
    if (zv::EqualsNoCase(desc, u"SET_DEFAULT")) return u"SET DEFAULT";
    return u"NO ACTION";
}

}  // namespace

// Case is folded for A to Z only; other letters have to match exactly. The whole text must be
// covered, so "ord" does not match "orders", and an empty pattern matches only an empty text.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view text) {
    // Iterative glob with one back-tracking point for the last *.
    std::size_t p = 0, t = 0, star = std::u16string_view::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || Lower(pattern[p]) == Lower(text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            // The star first stands for nothing: its place and the text position are kept so that
            // it can be widened later.
            star = p++;
            mark = t;
        } else if (star != std::u16string_view::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // With "a*c" and "abcbc" the star first grows to "b", the pattern ends too early at
            // the first c, and the star grows on to "bcb", where the last c fits. Earlier stars
            // need no second try, since a later star can take up whatever they leave.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // The text is used up here. Remaining stars stand for nothing, but any other pattern character
    // left over still needs a character, so the match fails.
    return p == pattern.size();
}

// The three lists are applied in turn: schema, include, exclude. A table has to pass each list
// that is not empty, and an exclude match wins over an include match.
bool Selects(const Selection& selection, const std::u16string& schema, const std::u16string& table) {
    // A dot in the pattern decides what it is compared with: "sales.*" is held against
    // "sales.orders", while "order?" is held against "orders" in whichever schema it lies.
    auto matches = [&](const std::u16string& pattern) {
        return pattern.find(u'.') == std::u16string::npos ? MatchesPattern(pattern, table)
                                                          : MatchesPattern(pattern, schema + u"." + table);
    };
    if (!selection.schemas.empty()) {
        bool found = false;
        for (const auto& s : selection.schemas) found |= zv::EqualsNoCase(s, schema);
        if (!found) return false;
    }
    if (!selection.include.empty()) {
        bool found = false;
        for (const auto& p : selection.include) found |= matches(p);
        if (!found) return false;
    }
    for (const auto& p : selection.exclude)
        if (matches(p)) return false;
    return true;
}

// Goes by the bare name, so a table with one of these names counts as the tool's own in every
// schema.
bool IsToolTable(const std::u16string& table) {
    return zv::EqualsNoCase(table, kStateTable) || zv::EqualsNoCase(table, u"history_store");
}

std::u16string TwoPartName(const std::u16string& schema, const std::u16string& table) {
    return zv::BracketName(schema) + u"." + zv::BracketName(table);
}

std::u16string CreateSchemaStatement(const std::u16string& schema) {
    // CREATE SCHEMA has to be the first statement of its batch and cannot follow IF directly, so
    // EXEC runs it as a batch of its own. The name is therefore quoted twice: in brackets inside
    // the inner statement, then as part of the text literal that holds it.
    return u"IF SCHEMA_ID(" + N(schema) + u") IS NULL EXEC (" + N(u"CREATE SCHEMA " + zv::BracketName(schema)) + u")";
}

std::u16string ViewExistsQuery(const std::u16string& schema, const std::u16string& view) {
    // OBJECT_ID gives NULL for an unknown name, which equals no object_id, so a missing view
    // yields no row rather than an error.
    return u"SELECT 1 FROM sys.views WHERE object_id = OBJECT_ID(" + N(TwoPartName(schema, view)) + u")";
}

std::u16string EmptyTableStatement(const std::u16string& schema, const std::u16string& table) {
    // SQL Server refuses TRUNCATE on a table that a foreign key of another table references, even
    // a disabled or empty one, so those keys have to be gone by then.
    return u"TRUNCATE TABLE " + TwoPartName(schema, table);
}

std::u16string TablesQuery() {
    return u"SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE' "
           u"AND TABLE_NAME NOT IN ('sysdiagrams', 'dtproperties') ORDER BY TABLE_SCHEMA, TABLE_NAME";
}

std::u16string ColumnFactsQuery(const std::u16string& schema, const std::u16string& table) {
    // The names appear in two forms: bracketed inside one literal for OBJECT_ID, which parses
    // them, and as plain literals for the comparison with the catalog columns.
    return u"SELECT COLUMN_NAME, DATA_TYPE, COLUMNPROPERTY(OBJECT_ID(" + N(TwoPartName(schema, table)) +
           u"), COLUMN_NAME, 'IsComputed') FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = " + N(schema) +
           u" AND TABLE_NAME = " + N(table) + u" ORDER BY ORDINAL_POSITION";
}

namespace {

// The first eight bytes of a SHA2_256 digest as a BIGINT. CAST to BINARY(8)
// keeps the leading bytes; SUBSTRING and + on VARBINARY values are avoided,
// which the local stand-in server gets wrong (it adds 0x01 + 0x02 as
// numbers).
std::u16string Digest64(const std::u16string& input) {
    return u"CAST(CAST(HASHBYTES('SHA2_256', " + input + u") AS BINARY(8)) AS BIGINT)";
}

}  // namespace

std::u16string ContentPart(const ColumnFact& column) {
    // An empty result tells ContentSumQuery to leave the column out: the target server assigns its
    // own row versions, so including them would make every copy look different.
    if (TypeIs(column, {u"timestamp", u"rowversion"})) return {};
    const std::u16string c = zv::BracketName(column.name);
    // Texts may hold any character: their length goes first. The other
    // forms never hold "|" or "~".
    if (TypeIs(column, {u"char", u"varchar", u"nchar", u"nvarchar", u"text", u"ntext", u"xml"})) {
        const std::u16string text = TypeIs(column, {u"text"}) ? u"CAST(CAST(" + c + u" AS VARCHAR(MAX)) AS NVARCHAR(MAX))"
                                                             : u"CAST(" + c + u" AS NVARCHAR(MAX))";
        // DATALENGTH counts bytes, two per UTF-16 unit, so "ab" becomes "4:ab|" and an empty text
        // "0:|". A NULL makes the whole concatenation NULL, which ISNULL turns into "~|"; a text
        // that is itself "~" gives "2:~|" and stays distinct.
        return u"ISNULL(CAST(DATALENGTH(" + text + u") AS NVARCHAR(20)) + N':' + " + text + u", N'~') + N'|'";
    }
    std::u16string text;
    if (TypeIs(column, {u"binary", u"varbinary", u"image", u"geometry", u"geography", u"hierarchyid", u"sql_variant"})) {
        // Bytes as their length and a 64-bit digest: a text form of bytes
        // (CONVERT style 1) is not portable, and the digest changes with
        // any byte. A sql_variant adds its base type (int 1 is not bigint 1).
        const std::u16string bytes = u"CAST(" + c + u" AS VARBINARY(MAX))";
        // Twenty characters hold the longest BIGINT, -9223372036854775808. The dot keeps length
        // and digest apart, so their digits cannot run together.
        text = u"CAST(DATALENGTH(" + bytes + u") AS NVARCHAR(20)) + N'.' + CAST(" + Digest64(bytes) +
               u" AS NVARCHAR(20))";
        if (TypeIs(column, {u"sql_variant"}))
            text = u"CAST(SQL_VARIANT_PROPERTY(" + c + u", 'BaseType') AS NVARCHAR(128)) + N'.' + " + text;
    } else if (TypeIs(column, {u"float"})) {
        // 1.5 has the bits 0x3FF8000000000000 and becomes "4609434218613702656". A decimal text
        // form could round two close values to the same digits.
        text = u"CAST(CAST(CAST(" + c + u" AS BINARY(8)) AS BIGINT) AS NVARCHAR(20))";  // its bits: the value exactly
    } else if (TypeIs(column, {u"real"})) {
        // Four bytes fit an INT: 1.5 has the bits 0x3FC00000 and becomes "1069547520".
        text = u"CAST(CAST(CAST(" + c + u" AS BINARY(4)) AS INT) AS NVARCHAR(20))";
    } else if (TypeIs(column, {u"money", u"smallmoney"})) {
        // 12.3456 stays "12.3456" here, while the default style would give "12.35" and hide a
        // change in the last two digits.
        text = u"CONVERT(NVARCHAR(64), " + c + u", 2)";  // four decimals, where the default shows two
    } else if (TypeIs(column, {u"datetime", u"smalldatetime", u"datetime2", u"date", u"time", u"datetimeoffset"})) {
        text = u"CONVERT(NVARCHAR(64), " + c + u", 121)";  // every fraction digit (and the offset)
    } else {
        text = u"CAST(" + c + u" AS NVARCHAR(100))";  // integers, decimals, bit, uniqueidentifier
    }
    // The bar stands outside ISNULL, so a NULL column is closed by it too and cannot merge with
    // its neighbour.
    return u"ISNULL(" + text + u", N'~') + N'|'";
}

std::u16string ContentSumQuery(const std::u16string& schema, const std::u16string& table,
                               const std::vector<ColumnFact>& columns) {
    // Parts are joined in the order of `columns`, and the digest depends on that order, so source
    // and target must be given their columns in the same order for the sums to be comparable.
    // Computed columns take part like the others.
    std::vector<std::u16string> parts;
    for (const ColumnFact& c : columns) {
        std::u16string part = ContentPart(c);
        if (!part.empty()) parts.push_back(std::move(part));
    }
    // Without usable columns every row has the same form, so the sum then reflects the row count
    // alone.
    const std::u16string form = parts.empty() ? u"N''" : Join(parts, u" + ");
    // The digests are widened before adding because SUM over BIGINT overflows as soon as the total
    // passes 2^63 - 1. On an empty table the count is 0 and the sum is NULL, which the reader of
    // the result has to accept.
    return u"SELECT COUNT_BIG(*), SUM(CAST(h AS DECIMAL(38, 0))) FROM (SELECT " + Digest64(form) + u" AS h FROM " +
           TwoPartName(schema, table) + u") AS r";
}

std::u16string ForeignKeysQuery() {
    // A key over two columns comes as two adjacent rows with the same key facts. Ordering by
    // constraint_column_id last keeps each column beside the one it refers to, as
    // AddForeignKeyStatement needs them.
    return u"SELECT fk.name, SCHEMA_NAME(fk.schema_id), OBJECT_NAME(fk.parent_object_id), SCHEMA_NAME(rt.schema_id), "
           u"rt.name, fk.delete_referential_action_desc, fk.update_referential_action_desc, fk.is_disabled, "
           u"COL_NAME(fkc.parent_object_id, fkc.parent_column_id), "
           u"COL_NAME(fkc.referenced_object_id, fkc.referenced_column_id) "
           u"FROM sys.foreign_keys fk JOIN sys.tables rt ON rt.object_id = fk.referenced_object_id "
           u"JOIN sys.foreign_key_columns fkc ON fkc.constraint_object_id = fk.object_id "
           u"ORDER BY SCHEMA_NAME(fk.schema_id), OBJECT_NAME(fk.parent_object_id), fk.name, fkc.constraint_column_id";
}

std::u16string AddForeignKeyStatement(const ForeignKeyFact& key) {
    const std::u16string table = TwoPartName(key.schema, key.table);
    // The two column lists are paired by position and must be equally long. Adding the key checks
    // the rows already present, so both tables should be filled before this runs.
    std::u16string sql = u"ALTER TABLE " + table + u" ADD CONSTRAINT " + zv::BracketName(key.name) +
                         u" FOREIGN KEY (" + BracketList(key.columns) + u") REFERENCES " +
                         TwoPartName(key.referencedSchema, key.referencedTable) + u" (" +
                         BracketList(key.referencedColumns) + u") ON DELETE " + ActionWords(key.onDelete) +
                         u" ON UPDATE " + ActionWords(key.onUpdate);
    // A new constraint starts out enabled, so a second statement in the same text switches it off.
    if (key.disabled) sql += u"; ALTER TABLE " + table + u" NOCHECK CONSTRAINT " + zv::BracketName(key.name);
    return sql;
}

std::u16string DropForeignKeyStatement(const ForeignKeyFact& key) {
    return u"ALTER TABLE " + TwoPartName(key.schema, key.table) + u" DROP CONSTRAINT " + zv::BracketName(key.name);
}

std::u16string ForeignKeyExistsQuery(const ForeignKeyFact& key) {
    // Constraint names are unique within a schema only, so the owning table is compared as well.
    return u"SELECT 1 FROM sys.foreign_keys WHERE name = " + N(key.name) + u" AND parent_object_id = OBJECT_ID(" +
           N(TwoPartName(key.schema, key.table)) + u")";
}

std::u16string CreateStateTableStatement() {
    const std::u16string name = TwoPartName(u"dbo", kStateTable);
    // Repeating the statement leaves an existing table and its rows alone. The key columns take at
    // most 20 + 256 + 256 = 532 bytes, below the 900 allowed for a clustered index key.
    return u"IF OBJECT_ID(" + N(name) + u", N'U') IS NULL CREATE TABLE " + name +
           u" (kind NVARCHAR(10) NOT NULL, table_schema NVARCHAR(128) NOT NULL, table_name NVARCHAR(128) NOT NULL, "
           u"state_value NVARCHAR(400) NOT NULL, recorded DATETIME2 NOT NULL DEFAULT SYSDATETIME(), "
           u"PRIMARY KEY (kind, table_schema, table_name))";
}

std::u16string StateQuery(const std::u16string& kind) {
    return u"SELECT table_schema, table_name, state_value FROM " + TwoPartName(u"dbo", kStateTable) +
           u" WHERE kind = " + N(kind) + u" ORDER BY table_schema, table_name";
}

std::u16string ForgetStateStatement(const std::u16string& kind, const std::u16string& schema,
                                    const std::u16string& table) {
    return u"DELETE FROM " + TwoPartName(u"dbo", kStateTable) + u" WHERE kind = " + N(kind) +
           u" AND table_schema = " + N(schema) + u" AND table_name = " + N(table);
}

std::u16string RecordStateStatement(const std::u16string& kind, const std::u16string& schema,
                                    const std::u16string& table, const std::u16string& value) {
    // Deleting first lets the same call serve a first record and a replacement; a plain INSERT
    // would hit the primary key the second time. The value has to fit the column's 400 characters.
    return ForgetStateStatement(kind, schema, table) + u"; INSERT INTO " + TwoPartName(u"dbo", kStateTable) +
           u" (kind, table_schema, table_name, state_value) VALUES (" + N(kind) + u", " + N(schema) + u", " +
           N(table) + u", " + N(value) + u")";
}

std::u16string TrackedTablesQuery() {
    // The trigger is matched to the name of the table it sits on: for "orders" it has to be
    // "after_insert_orders". A table renamed after its trigger was created is no longer found.
    return u"SELECT s.name, t.name FROM sys.triggers tr JOIN sys.tables t ON t.object_id = tr.parent_id "
           u"JOIN sys.schemas s ON s.schema_id = t.schema_id WHERE tr.name = N'after_insert_' + t.name "
           u"ORDER BY s.name, t.name";
}

std::u16string KeyCondition(const std::vector<ColumnFact>& key,
                            const std::vector<std::optional<std::u16string>>& values,
                            const std::u16string& keyExpression, const std::u16string& keyText) {
    std::vector<std::u16string> terms;
    // When the counts differ, the parts cannot be assigned to columns, so the loop adds nothing
    // and the key expression alone decides.
    for (std::size_t k = 0; k < key.size() && key.size() == values.size(); ++k) {
        const std::u16string c = zv::BracketName(key[k].name);
        if (!values[k]) {
            terms.push_back(c + u" IS NULL");
        } else if (TypeIs(key[k], {u"char", u"varchar"})) {
            // A plain literal keeps the comparison in VARCHAR. An NVARCHAR one ranks higher, so
            // the server would convert the column instead and could lose the index seek.
            terms.push_back(c + u" = " + zv::TextLiteral(*values[k], false));
        } else if (TypeIs(key[k], {u"nchar", u"nvarchar", u"int", u"bigint", u"smallint", u"tinyint", u"bit",
                                   u"decimal", u"numeric"})) {
            // For the number types the literal is converted to the column's type, not the other
            // way round, so the index stays usable. Types in neither list, such as datetime or
            // float, add no term.
            terms.push_back(c + u" = " + N(*values[k]));
        }
    }
    // This term is added in every case, so the condition is never empty and the terms before it
    // only narrow the search.
    terms.push_back(keyExpression + u" = " + N(keyText));
    return Join(terms, u" AND ");
}

std::u16string AnyOf(const std::vector<std::u16string>& conditions) {
    std::vector<std::u16string> wrapped;
    // The brackets keep each condition whole whatever operators it holds. An empty list gives an
    // empty text, which cannot stand after WHERE, so the caller has to handle that case.
    for (const auto& c : conditions) wrapped.push_back(u"(" + c + u")");
    return Join(wrapped, u" OR ");
}


}  // namespace zvapp::copysql
