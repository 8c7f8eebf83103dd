// Schema-wide catalog statements of the set-based reader, narrowed to a table of names sent as data.

#include "structure/ZVCatalogSetQueries.h"

#include <map>
#include <utility>

#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/ZVCatalogQueries.h"

namespace zv::catalog {

// Builds T-SQL texts that read the tables, columns, constraints, indexes, keys and views of one
// schema, and joins the column facts that arrive by separate statements. For a narrowed read, the
// session first runs the create statement, then the insert once per name, then statements built
// with withNameSet, and last the drop. All of these need the same session, since a local temporary
// table is visible only there. The builders run nothing themselves; MergeColumnFacts alone reads
// cursors, matching their rows to columns already loaded.
std::u16string CreateNameSetSQL() {
    // A temporary table's text column would otherwise take tempdb's collation, and comparing it
    // with names in a database of another collation fails with a collation conflict. Duplicate
    // names do no harm, because the table is used only inside IN.
    return Format(u"IF OBJECT_ID(N'tempdb..%s') IS NOT NULL DROP TABLE %s; CREATE TABLE %s (name NVARCHAR(128) "
                  u"COLLATE DATABASE_DEFAULT NOT NULL)",
                  kNameSetTable, kNameSetTable, kNameSetTable);
}

std::u16string InsertNameSQL() { return Format(u"INSERT INTO %s (name) VALUES (?)", kNameSetTable); }

std::u16string DropNameSetSQL() {
    return Format(u"IF OBJECT_ID(N'tempdb..%s') IS NOT NULL DROP TABLE %s", kNameSetTable, kNameSetTable);
}

// Turns "... WHERE a = 1 ORDER BY b;" into "... WHERE a = 1 AND x IN (SELECT name FROM
// #zv_name_set) ORDER BY b;". The statement must therefore already have a WHERE clause, with no
// bare OR at its end, and nameColumn goes in as SQL text, so it must be a fixed column expression.
// An empty name table leaves no rows.
std::u16string RestrictToNameSet(const std::u16string& sql, const std::u16string& nameColumn) {
    const std::u16string condition = Format(u" AND %s IN (SELECT name FROM %s)", nameColumn, kNameSetTable);
    // The last ORDER BY is taken, so the same words inside an earlier literal or subquery do not
    // draw the condition there. The offset found in the upper-cased copy is used on the original,
    // which holds as long as ToUpper keeps the length.
    const std::size_t order = ToUpper(sql).rfind(u" ORDER BY ");
    // Without an ORDER BY the condition goes at the very end, so such a statement must not close
    // with a semicolon.
    if (order == std::u16string::npos) return sql + condition;
    return sql.substr(0, order) + condition + sql.substr(order);
}

std::u16string SchemaTablesSQL(const std::u16string& schema, bool withNameSet) {
    const std::u16string sql = TableListSQL(schema);
    return withNameSet ? RestrictToNameSet(sql, u"[TABLE_NAME]") : sql;
}

std::u16string SchemaColumnsSQL(const std::u16string& schema, bool withNameSet) {
    // The typed NULLs keep the result in the shape ReadColumns expects. TextAt and LongAt read
    // them as "" and 0, and those values stay for a column that no later cursor names.
    const std::u16string sql =
        u"SELECT infoColumn.TABLE_NAME, infoColumn.DATA_TYPE, infoColumn.COLUMN_NAME, infoColumn.IS_NULLABLE, "
        u"infoColumn.CHARACTER_MAXIMUM_LENGTH, infoColumn.COLUMN_DEFAULT, infoColumn.NUMERIC_PRECISION, "
        u"infoColumn.NUMERIC_SCALE, CAST(NULL AS int) AS is_identity, CAST(NULL AS int) AS seed_value, "
        u"CAST(NULL AS int) AS increment_value, infoColumn.ORDINAL_POSITION, CAST(NULL AS nvarchar(max)) AS "
        u"computed_definition, CAST(NULL AS int) AS is_persisted, " +
        ColumnCollationSQL() +
        u", infoColumn.DATETIME_PRECISION, CAST(NULL AS nvarchar(max)) AS default_definition, CAST(NULL AS "
        u"nvarchar(128)) AS default_name FROM INFORMATION_SCHEMA.COLUMNS AS infoColumn WHERE "
        u"infoColumn.TABLE_SCHEMA = " +
        TextLiteral(schema, true) + u" ORDER BY infoColumn.TABLE_NAME, infoColumn.ORDINAL_POSITION;";
    return withNameSet ? RestrictToNameSet(sql, u"infoColumn.TABLE_NAME") : sql;
}

namespace {

// One row per column that a catalog view of columns lists for the tables of
// the schema: TABLE_NAME, COLUMN_NAME and the given facts.
std::u16string ColumnViewSQL(const std::u16string& view, const std::u16string& facts, const std::u16string& schema,
                             bool withNameSet) {
    // The facts text must refer to the view as syscol. Joining sys.tables leaves out columns of
    // views and other objects. SCHEMA_ID gives NULL for an unknown schema, which yields no rows
    // rather than an error.
    const std::u16string sql = u"SELECT systables.name AS TABLE_NAME, syscol.name AS COLUMN_NAME, " + facts +
                               u" FROM " + view + u" AS syscol JOIN sys.tables AS systables ON systables.object_id = "
                               u"syscol.object_id WHERE systables.schema_id = SCHEMA_ID(" +
                               TextLiteral(schema, true) + u") ORDER BY systables.name;";
    // The condition lands in the WHERE clause, where the select alias TABLE_NAME is not visible,
    // hence systables.name.
    return withNameSet ? RestrictToNameSet(sql, u"systables.name") : sql;
}

}  // namespace

std::u16string SchemaIdentitySQL(const std::u16string& schema, bool withNameSet) {
    // The seed and step by IDENT_SEED and IDENT_INCR of the table (a table
    // has one identity): the local stand-in's sys.identity_columns gives
    // NULL for them outside dbo, and IDENTITY(100,5) came back as (0,1).
    return ColumnViewSQL(u"sys.identity_columns",
                         u"syscol.is_identity, CONVERT(bigint, IDENT_SEED(QUOTENAME(SCHEMA_NAME(systables.schema_id)) + "
                         u"N'.' + QUOTENAME(systables.name))) AS seed_value, CONVERT(bigint, "
                         u"IDENT_INCR(QUOTENAME(SCHEMA_NAME(systables.schema_id)) + N'.' + QUOTENAME(systables.name))) "
                         u"AS increment_value",
                         schema, withNameSet);
}

std::u16string SchemaComputedSQL(const std::u16string& schema, bool withNameSet) {
    return ColumnViewSQL(u"sys.computed_columns", u"syscol.definition AS computed_definition, syscol.is_persisted",
                         schema, withNameSet);
}

std::u16string SchemaDefaultsSQL(const std::u16string& schema, bool withNameSet) {
    // Column ids are unique only within one table, so the join needs both the object id and the
    // column id. The CASE has no ELSE: a name the server made up comes back as NULL and is merged
    // as an empty defaultName.
    const std::u16string sql =
        u"SELECT systables.name AS TABLE_NAME, syscol.name AS COLUMN_NAME, sysdefault.definition AS "
        u"default_definition, CASE WHEN sysdefault.is_system_named = 0 THEN sysdefault.name END AS default_name FROM sys.default_constraints AS sysdefault JOIN sys.columns AS syscol ON "
        u"syscol.object_id = sysdefault.parent_object_id AND syscol.column_id = sysdefault.parent_column_id JOIN "
        u"sys.tables AS systables ON systables.object_id = sysdefault.parent_object_id WHERE systables.schema_id = "
        u"SCHEMA_ID(" +
        TextLiteral(schema, true) + u") ORDER BY systables.name;";
    return withNameSet ? RestrictToNameSet(sql, u"systables.name") : sql;
}

std::u16string SchemaChecksSQL(const std::u16string& schema, bool withNameSet) {
    // The empty table name asks for the schema-wide form. Narrowing relies on that statement
    // calling its table systables, so renaming the alias there breaks this one.
    const std::u16string sql = CheckConstraintsSQL(schema, u"");
    return withNameSet ? RestrictToNameSet(sql, u"systables.name") : sql;
}

// Reads each cursor from its current row to its end, so all three must be open and not yet
// consumed. Their order does not matter, as each fills different fields.
void MergeColumnFacts(std::vector<ColumnFacts>& columns, CZVMSSQLAzureRecordsetQuery& identity,
                      CZVMSSQLAzureRecordsetQuery& computed, CZVMSSQLAzureRecordsetQuery& defaults) {
    // By the names as given, else without regard to case: the local
    // stand-in lower-cases names in its sys views but not in
    // INFORMATION_SCHEMA, where the columns come from.
    std::map<std::pair<std::u16string, std::u16string>, ColumnFacts*> byName, byFoldedName;
    // The maps hold pointers into the vector, which must not grow or be reordered until the merge
    // is done.
    for (ColumnFacts& c : columns) {
        byName[{c.table, c.name}] = &c;
        // emplace keeps the first column of a folded name. With tables T and t that both have id,
        // exact rows still find their own column, and only a row matching neither spelling falls
        // back to the first.
        byFoldedName.emplace(std::make_pair(zv::ToLower(c.table), zv::ToLower(c.name)), &c);
    }
    auto find = [&](CZVMSSQLAzureRecordsetQuery& q) -> ColumnFacts* {
        const std::u16string table = TextAt(q, u"TABLE_NAME"), column = TextAt(q, u"COLUMN_NAME");
        // A row (orders, id) for the column (Orders, Id) misses here and is found by its folded
        // name. A row that matches neither way gives nullptr, and the loops below skip it.
        if (auto it = byName.find({table, column}); it != byName.end()) return it->second;
        auto folded = byFoldedName.find({zv::ToLower(table), zv::ToLower(column)});
        return folded == byFoldedName.end() ? nullptr : folded->second;
    };
    for (; !identity.GetEOF(); identity.MoveNext()) {
        if (ColumnFacts* c = find(identity)) {
            c->identity = static_cast<int>(LongAt(identity, u"is_identity"));
            c->seed = LongAt(identity, u"seed_value");
            c->increment = LongAt(identity, u"increment_value");
        }
    }
    for (; !computed.GetEOF(); computed.MoveNext()) {
        if (ColumnFacts* c = find(computed)) {
            // TextAt gives "" for NULL, so the flag records whether a definition was really there.
            c->computed = !IsNullAt(computed, u"computed_definition");
            c->computedDefinition = TextAt(computed, u"computed_definition");
            c->persisted = LongAt(computed, u"is_persisted") != 0 ? 1 : 0;
        }
    }
    for (; !defaults.GetEOF(); defaults.MoveNext()) {
        if (ColumnFacts* c = find(defaults)) {
            // As with computed columns, a NULL definition leaves the flag false and the text
            // empty.
            c->hasDefaultDefinition = !IsNullAt(defaults, u"default_definition");
            c->defaultDefinition = TextAt(defaults, u"default_definition");
            c->defaultName = TextAt(defaults, u"default_name");
        }
    }
}

std::u16string SchemaIndexesSQL(const std::u16string& schema, bool withNameSet) {
    // The schema-wide form again, which must name its table systables for the narrowing to work.
    const std::u16string sql = IndexesFromViewsSQL(schema, u"");
    return withNameSet ? RestrictToNameSet(sql, u"systables.name") : sql;
}

std::u16string SchemaForeignKeysSQL(const std::u16string& schema, bool withNameSet) {
    const std::u16string sql = ForeignKeysFromViewsSQL(schema, u"");
    return withNameSet ? RestrictToNameSet(sql, u"systables.name") : sql;
}

std::u16string SchemaViewsSQL(const std::u16string& schema) {
    // sys.sql_modules holds NULL as the definition of a view created WITH ENCRYPTION, which the IS
    // NOT NULL test drops. There is no name-set form: the views are read for the whole schema.
    return u"SELECT v.name, m.definition FROM sys.views AS v JOIN sys.sql_modules AS m ON m.object_id = v.object_id "
           u"WHERE v.schema_id = SCHEMA_ID(" +
           TextLiteral(schema, true) +
           u") AND m.definition IS NOT NULL AND v.name NOT IN (N'syssegments', N'sysconstraints') ORDER BY v.name";
}

}  // namespace zv::catalog
