// Catalog statements of the structure loaders and the readers of their rows.

#include "structure/ZVCatalogQueries.h"

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "dialect/CZVMSSQLAzureForeignKeyInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv::catalog {

namespace {

// Builds the T-SQL statements that read a schema's tables, columns, indexes, keys, checks and
// sequences, and turns result rows into fact records. Indexes and foreign keys can be read through
// catalog procedures or through the sys views; ChooseWay finds out which by a probe, and the
// connection remembers the answer. The readers fetch values by column alias and rely on the ORDER
// BY of the matching statement, because they recognise repeats and groups only in neighbouring
// rows. An empty table name widens the column, check and view-based statements from one table to
// the whole schema.
std::u16string Lit(const std::u16string& text) { return zv::TextLiteral(text, true); }

// " AND <objectColumn> = OBJECT_ID(N'[s].[t]')" for one table, nothing for
// the whole schema.
std::u16string OneTable(const std::u16string& objectColumn, const std::u16string& schema,
                        const std::u16string& table) {
    // The callers append this after their SCHEMA_ID condition, which limits the rows alone when no
    // table is given.
    if (table.empty()) return {};
    return u" AND " + objectColumn + u" = OBJECT_ID(" + ObjectNameLiteral(schema, table) + u")";
}

}  // namespace

// The column's collation only where it is not the database's default: a
// column created without COLLATE gets the default again, one with it keeps
// it (a case-sensitive key column stays case-sensitive).
std::u16string ColumnCollationSQL() {
    // The CASE has no ELSE, so a column with the default collation and a column without one both
    // give NULL, which ReadColumns turns into an empty text. The enclosing statement must use the
    // alias infoColumn.
    return u"CASE WHEN infoColumn.COLLATION_NAME IS NOT NULL AND infoColumn.COLLATION_NAME <> "
           u"CONVERT(nvarchar(128), DATABASEPROPERTYEX(DB_NAME(), 'Collation')) THEN infoColumn.COLLATION_NAME END "
           u"AS collation_name";
}

// The brackets belong to the text that the server parses as an object name, so they go on first
// and the whole is quoted as a literal afterwards. A dot inside a table name therefore stays part
// of that name: a.b in dbo becomes N'[dbo].[a.b]'.
std::u16string ObjectNameLiteral(const std::u16string& schema, const std::u16string& table) {
    return Lit(zv::BracketName(schema) + u"." + zv::BracketName(table));
}

// The two excluded names are tables that SQL Server's diagram tools create for themselves, so they
// are not offered as user tables.
std::u16string TableListSQL(const std::u16string& schema) {
    return u"SELECT [TABLE_NAME], [TABLE_SCHEMA] FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE='BASE TABLE' AND "
           u"([TABLE_NAME] != 'sysdiagrams' AND [TABLE_NAME]!= 'dtproperties' AND [TABLE_SCHEMA] = N'" +
           zv::EscapeLiteral(schema) + u"') ORDER By [TABLE_NAME]";
}

// The order covers the name alone, so same-named tables of two schemas come in no fixed order
// between themselves.
std::u16string AllSchemasTableListSQL() {
    return u"SELECT TABLE_NAME, TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE='BASE TABLE' AND "
           u"([TABLE_NAME] != 'sysdiagrams' AND [TABLE_NAME]!= 'dtproperties') ORDER By [TABLE_NAME]";
}

// The identity and computed-column rows are found through the table's
// object id, from schema and name, so a same-named table of another schema
// never lends its identity settings. For one table the id is
// OBJECT_ID(N'[s].[t]') itself: a join through sys.objects makes some
// servers read every table's identity rows, and fail while another session
// drops one of them.
std::u16string ColumnsSQL(const std::u16string& schema, const std::u16string& table) {
    // This expression is used in each catalog join below. The sysobjects form is valid only
    // together with the joins added for the whole-schema case.
    const std::u16string object = table.empty() ? std::u16string(u"sysobjects.object_id")
                                                : u"OBJECT_ID(" + ObjectNameLiteral(schema, table) + u")";
    // The identity's seed and step by table (one identity a table): the
    // local stand-in's sys.identity_columns has NULL there outside dbo.
    const std::u16string identityOf =
        table.empty() ? std::u16string(u"QUOTENAME(infoColumn.TABLE_SCHEMA) + N'.' + QUOTENAME(infoColumn.TABLE_NAME)")
                      : ObjectNameLiteral(schema, table);
    // ReadColumns looks these columns up by name, so an alias changed here must be changed there
    // too. The seed and increment are converted to bigint because IDENT_SEED and IDENT_INCR return
    // numeric values.
    std::u16string sql =
        u"SELECT infoColumn.TABLE_NAME, infoColumn.DATA_TYPE, infoColumn.COLUMN_NAME, infoColumn.IS_NULLABLE, "
        u"infoColumn.CHARACTER_MAXIMUM_LENGTH, infoColumn.COLUMN_DEFAULT, infoColumn.NUMERIC_PRECISION, "
        u"infoColumn.NUMERIC_SCALE, sysidcol.is_identity, CONVERT(bigint, IDENT_SEED(" + identityOf +
        u")) AS seed_value, CONVERT(bigint, IDENT_INCR(" + identityOf + u")) AS increment_value, "
        u"infoColumn.ORDINAL_POSITION, syscomp.definition AS computed_definition, syscomp.is_persisted, " +
        ColumnCollationSQL() +
        u", infoColumn.DATETIME_PRECISION, sysdefault.definition AS default_definition, CASE WHEN "
        u"sysdefault.is_system_named = 0 THEN sysdefault.name END AS default_name "
        u"FROM INFORMATION_SCHEMA.COLUMNS AS infoColumn ";
    // These joins supply the object id for each row. Type 'U' also drops views, whose columns
    // INFORMATION_SCHEMA.COLUMNS lists as well.
    if (table.empty()) {
        sql += u"JOIN sys.schemas AS sysschemas ON sysschemas.name = infoColumn.TABLE_SCHEMA "
               u"JOIN sys.objects AS sysobjects ON sysobjects.schema_id = sysschemas.schema_id "
               u"AND sysobjects.name = infoColumn.TABLE_NAME AND sysobjects.[type] = 'U' ";
    }
    // LEFT JOINs keep the columns that have no identity, computed definition or default; their
    // facts arrive as NULL. sys.columns is needed in between because default constraints refer to
    // a column by its id and not by its name.
    sql += u"LEFT JOIN sys.identity_columns AS sysidcol ON sysidcol.object_id = " + object +
           u" AND sysidcol.name = infoColumn.COLUMN_NAME "
           u"LEFT JOIN sys.computed_columns AS syscomp ON syscomp.object_id = " + object +
           u" AND syscomp.name = infoColumn.COLUMN_NAME "
           u"LEFT JOIN sys.columns AS sysdefcol ON sysdefcol.object_id = " + object +
           u" AND sysdefcol.name = infoColumn.COLUMN_NAME "
           u"LEFT JOIN sys.default_constraints AS sysdefault ON sysdefault.parent_object_id = sysdefcol.object_id "
           u"AND sysdefault.parent_column_id = sysdefcol.column_id "
           u"WHERE infoColumn.TABLE_SCHEMA = " + Lit(schema);
    // IsUserTable does for one table what the type 'U' join does for a schema: the name of a view
    // yields no rows.
    if (!table.empty()) {
        sql += u" AND infoColumn.TABLE_NAME = " + Lit(table) + u" AND OBJECTPROPERTY(" + object +
               u", 'IsUserTable') = 1";
    }
    // Sorting by table and ordinal puts repeated rows of one column next to each other, which the
    // duplicate test in ReadColumns depends on, as it looks only at the last column kept.
    sql += u" ORDER BY infoColumn.TABLE_NAME, infoColumn.ORDINAL_POSITION;";
    return sql;
}

// ChooseWay also sends this statement as its probe, so it must remain a plain call of the catalog
// procedure.
std::u16string HelpIndexSQL(const std::u16string& schema, const std::u16string& table) {
    return u" EXEC sp_helpindex " + ObjectNameLiteral(schema, table) + u";";
}

// This procedure takes schema and table as separate parameters, so the names are quoted as
// literals but not bracketed.
std::u16string IndexRowsetSQL(const std::u16string& schema, const std::u16string& table) {
    return u"EXEC sp_indexes_100_rowset @TABLE_NAME = " + Lit(table) + u", @TABLE_SCHEMA = " + Lit(schema);
}

// Gives one row for each column of an index. Types 1 and 2 are clustered and nonclustered rowstore
// indexes, so heaps, XML and columnstore indexes stay out. A column with key ordinal 0 that is not
// an included one, such as a partitioning column the server added, is dropped too. The sort keeps
// an index's rows together, with key columns in key order ahead of the included ones, as
// ReadGroups needs.
std::u16string IndexesFromViewsSQL(const std::u16string& schema, const std::u16string& table) {
    return u"SELECT systables.name AS table_name, sysindexes.name AS index_name, sysindexes.is_unique, "
           u"sysindexes.is_primary_key, sysindexes.is_unique_constraint, "
           u"CASE WHEN sysindexes.type = 1 THEN 1 ELSE 0 END AS is_clustered, sysindexcols.key_ordinal, "
           u"sysindexcols.is_descending_key, sysindexcols.is_included_column, syscolumns.name AS column_name, "
           u"CASE WHEN sysindexes.has_filter = 1 THEN sysindexes.filter_definition END AS filter_definition "
           u"FROM sys.indexes AS sysindexes "
           u"JOIN sys.tables AS systables ON systables.object_id = sysindexes.object_id "
           u"JOIN sys.index_columns AS sysindexcols ON sysindexcols.object_id = sysindexes.object_id "
           u"AND sysindexcols.index_id = sysindexes.index_id "
           u"JOIN sys.columns AS syscolumns ON syscolumns.object_id = sysindexcols.object_id "
           u"AND syscolumns.column_id = sysindexcols.column_id "
           u"WHERE sysindexes.type IN (1, 2) AND (sysindexcols.key_ordinal > 0 OR sysindexcols.is_included_column = 1) "
           u"AND systables.schema_id = SCHEMA_ID(" +
           Lit(schema) + u")" + OneTable(u"sysindexes.object_id", schema, table) +
           u" ORDER BY systables.name, sysindexes.index_id, sysindexcols.is_included_column, sysindexcols.key_ordinal, "
           u"sysindexcols.index_column_id;";
}

// Returns names only, with neither columns nor actions, and asks for no particular order.
std::u16string ForeignKeyNamesSQL(const std::u16string& schema, const std::u16string& table) {
    return u"SELECT CONSTRAINT_NAME FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_TYPE ='FOREIGN KEY' "
           u"AND TABLE_NAME =" + Lit(table) + u" AND TABLE_SCHEMA = " + Lit(schema);
}

// Only the referencing side is given, so the procedure lists the keys this table holds and not the
// keys of other tables that point to it.
std::u16string ForeignKeyColumnsSQL(const std::u16string& schema, const std::u16string& table) {
    return u"EXEC sp_fkeys @fktable_name=" + Lit(table) + u",@fktable_owner=" + Lit(schema);
}

// With 'nomsg' the procedure leaves out the leading result that only repeats the table's name.
std::u16string HelpConstraintSQL(const std::u16string& schema, const std::u16string& table) {
    return u"EXEC sp_helpconstraint " + ObjectNameLiteral(schema, table) + u", 'nomsg'";
}

// sys.foreign_keys codes actions 0 NO ACTION, 1 CASCADE, 2 SET NULL,
// 3 SET DEFAULT; the statement hands them out as sp_fkeys does (0 CASCADE,
// 1 NO ACTION), so both ways share one mapping.
std::u16string ForeignKeysFromViewsSQL(const std::u16string& schema, const std::u16string& table) {
    // Only codes 0 and 1 change places: a stored CASCADE of 1 leaves as 0, while SET NULL stays 2.
    // A key over two columns gives two rows, and the sort by constraint_column_id keeps its column
    // pairs in their declared order.
    return u"SELECT systables.name AS table_name, sysfk.name AS fk_name, sysfk.is_disabled, "
           u"CASE sysfk.delete_referential_action WHEN 0 THEN 1 WHEN 1 THEN 0 ELSE sysfk.delete_referential_action "
           u"END AS delete_action, "
           u"CASE sysfk.update_referential_action WHEN 0 THEN 1 WHEN 1 THEN 0 ELSE sysfk.update_referential_action "
           u"END AS update_action, "
           u"SCHEMA_NAME(reftables.schema_id) AS referenced_schema, reftables.name AS referenced_table, "
           u"sysfkcols.constraint_column_id AS key_ordinal, parentcols.name AS column_name, "
           u"refcols.name AS referenced_column_name "
           u"FROM sys.foreign_keys AS sysfk "
           u"JOIN sys.tables AS systables ON systables.object_id = sysfk.parent_object_id "
           u"JOIN sys.tables AS reftables ON reftables.object_id = sysfk.referenced_object_id "
           u"JOIN sys.foreign_key_columns AS sysfkcols ON sysfkcols.constraint_object_id = sysfk.object_id "
           u"JOIN sys.columns AS parentcols ON parentcols.object_id = sysfkcols.parent_object_id "
           u"AND parentcols.column_id = sysfkcols.parent_column_id "
           u"JOIN sys.columns AS refcols ON refcols.object_id = sysfkcols.referenced_object_id "
           u"AND refcols.column_id = sysfkcols.referenced_column_id "
           u"WHERE systables.schema_id = SCHEMA_ID(" +
           Lit(schema) + u")" + OneTable(u"sysfk.parent_object_id", schema, table) +
           u" ORDER BY systables.name, sysfk.name, sysfkcols.constraint_column_id;";
}

// The disabled flag is handed out as the catalog stores it; ReadCheckConstraints turns it round
// into an enabled flag.
std::u16string CheckConstraintsSQL(const std::u16string& schema, const std::u16string& table) {
    return u"SELECT systables.name AS table_name, syschecks.name AS check_name, syschecks.definition, "
           u"syschecks.is_disabled FROM sys.check_constraints AS syschecks "
           u"JOIN sys.tables AS systables ON systables.object_id = syschecks.parent_object_id "
           u"WHERE systables.schema_id = SCHEMA_ID(" +
           Lit(schema) + u")" + OneTable(u"syschecks.parent_object_id", schema, table) +
           u" ORDER BY systables.name, syschecks.name;";
}

// The catalog holds the start, increment and limits as sql_variant, since a sequence may have
// different numeric types. As text they keep their full value: the longest is a decimal of 38
// digits with a sign, 39 characters, which fits nvarchar(40).
std::u16string SequencesSQL(const std::u16string& schema) {
    return u"SELECT SCHEMA_NAME(sysseq.schema_id) AS schema_name, sysseq.name, TYPE_NAME(sysseq.user_type_id) AS "
           u"type_name, CONVERT(nvarchar(40), sysseq.start_value) AS start_value, CONVERT(nvarchar(40), "
           u"sysseq.increment) AS increment, CONVERT(nvarchar(40), sysseq.minimum_value) AS minimum_value, "
           u"CONVERT(nvarchar(40), sysseq.maximum_value) AS maximum_value, sysseq.is_cycling, sysseq.is_cached, "
           u"sysseq.cache_size FROM sys.sequences AS sysseq WHERE sysseq.schema_id = SCHEMA_ID(" +
           Lit(schema) + u") ORDER BY sysseq.name;";
}

// This is the same expression that ColumnCollationSQL compares with, so both agree on what the
// default collation is.
std::u16string DatabaseCollationSQL() {
    return u"SELECT CONVERT(nvarchar(128), DATABASEPROPERTYEX(DB_NAME(), 'Collation')) AS collation_name";
}

// 2812 is SQL Server's "Could not find stored procedure"; 33557097 is the
// answer of servers that speak the dialect but do not support the catalog
// procedure ("'sp_helpindex' is not currently supported").
constexpr long kProcedureNotFound = 2812;
constexpr long kProcedureNotSupported = 33557097;

// Other errors, such as a refused permission or a broken connection, answer false, so that they
// are not mistaken for a server without the procedures.
bool IsMissingProcedure(const CZVMSSQLAzureException& error) {
    return error.HasNativeError(kProcedureNotFound) || error.HasNativeError(kProcedureNotSupported);
}

// Unlike ChooseWay this never probes, so the result can still be kWayUnknown for a connection that
// has not been tested.
int GetConnectionWay(CZVMSSQLAzureDatabaseConnection* connection) {
    return connection != nullptr ? connection->GetCatalogWay() : kWayProcedures;
}

// Replaces the remembered answer, so the next ChooseWay returns this way without probing; storing
// kWayUnknown makes it probe again. A null connection is ignored.
void SetConnectionWay(CZVMSSQLAzureDatabaseConnection* connection, Way way) {
    if (connection != nullptr) connection->SetCatalogWay(way);
}

// Settles the way once and keeps it on the connection, so later loaders avoid another round trip.
// Without a connection it answers procedures and stores nothing.
Way ChooseWay(CZVMSSQLAzureDatabaseConnection* connection) {
    if (connection == nullptr) return kWayProcedures;
    if (connection->GetCatalogWay() != kWayUnknown) return static_cast<Way>(connection->GetCatalogWay());
    Way way = kWayProcedures;
    try {
        CZVMSSQLAzureRecordsetQuery probe;
        // sys.objects is present in every SQL Server database, so the probe does not depend on a
        // user table. Its rows are not looked at; what counts is whether the call throws.
        probe.Create(connection, HelpIndexSQL(u"sys", u"objects"), CZVMSSQLAzureRecordsetQuery::cadoOpenProcedure);
    } catch (const CZVMSSQLAzureException& error) {
        // An unrelated failure leaves before anything is stored, so the way stays unknown and the
        // next call probes again.
        if (!IsMissingProcedure(error)) throw;
        way = kWayViews;
    }
    connection->SetCatalogWay(way);
    return way;
}

// NULL and an empty text look the same in the result; a caller that must tell them apart asks
// IsNullAt as well.
std::u16string TextAt(CZVMSSQLAzureRecordsetQuery& query, const std::u16string& column) {
    CZVVariant* v = query.GetFieldValue(column);
    return v == nullptr || v->IsNull() ? std::u16string() : v->GetStringValue();
}

// NULL reads as 0, so a column where 0 has a meaning of its own needs an IsNullAt test beside this
// call.
long LongAt(CZVMSSQLAzureRecordsetQuery& query, const std::u16string& column) {
    CZVVariant* v = query.GetFieldValue(column);
    if (v == nullptr || v->IsNull()) return 0;
    // sql_variant seeds and decimal texts come back as text: read the
    // leading integer part.
    const std::u16string text = zv::Trim(v->GetStringValue());
    long value = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // Reading stops at the first character that is not a digit: "-12.50" takes the sign, builds 1
    // and then 12, stops at the point and gives -12. A text without a leading digit gives 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) value = value * 10 + (text[i] - u'0');
    return negative ? -value : value;
}

bool IsNullAt(CZVMSSQLAzureRecordsetQuery& query, const std::u16string& column) {
    CZVVariant* v = query.GetFieldValue(column);
    return v == nullptr || v->IsNull();
}

// Expects the rows of ColumnsSQL in that statement's order and returns one entry for each column.
// An empty result gives an empty list and not an error.
std::vector<ColumnFacts> ReadColumns(CZVMSSQLAzureRecordsetQuery& query) {
    std::vector<ColumnFacts> out;
    if (query.GetRecordCount() <= 0 || !query.MoveFirst()) return out;
    for (; !query.GetEOF(); query.MoveNext()) {
        ColumnFacts c;
        c.table = TextAt(query, u"TABLE_NAME");
        c.dataType = TextAt(query, u"DATA_TYPE");
        c.name = TextAt(query, u"COLUMN_NAME");
        c.nullable = TextAt(query, u"IS_NULLABLE");
        c.maxLength = static_cast<int>(LongAt(query, u"CHARACTER_MAXIMUM_LENGTH"));
        // The presence of a default is kept apart from its text, because TextAt alone cannot tell
        // a missing default from an empty one.
        c.hasDefault = !IsNullAt(query, u"COLUMN_DEFAULT");
        c.defaultText = TextAt(query, u"COLUMN_DEFAULT");
        c.precision = static_cast<int>(LongAt(query, u"NUMERIC_PRECISION"));
        c.scale = static_cast<int>(LongAt(query, u"NUMERIC_SCALE"));
        c.identity = static_cast<int>(LongAt(query, u"is_identity"));
        c.seed = LongAt(query, u"seed_value");
        c.increment = LongAt(query, u"increment_value");
        c.ordinal = static_cast<int>(LongAt(query, u"ORDINAL_POSITION"));
        // A column counts as computed when the catalog has a definition for it; for ordinary
        // columns the LEFT JOIN leaves NULL here.
        c.computed = !IsNullAt(query, u"computed_definition");
        c.computedDefinition = TextAt(query, u"computed_definition");
        c.persisted = LongAt(query, u"is_persisted") != 0 ? 1 : 0;
        c.collation = TextAt(query, u"collation_name");
        // -1 marks a column without a date-time precision, since 0 is a real value, as in
        // datetime2(0).
        c.datetimePrecision = IsNullAt(query, u"DATETIME_PRECISION") ? -1 : static_cast<int>(LongAt(query, u"DATETIME_PRECISION"));
        c.hasDefaultDefinition = !IsNullAt(query, u"default_definition");
        c.defaultDefinition = TextAt(query, u"default_definition");
        // The statement passes on only names that a user gave to the constraint; a name generated
        // by the server arrives as NULL and is stored as an empty text.
        c.defaultName = TextAt(query, u"default_name");
        // One column is one row even where the identity view repeats its
        // row for a column (seen on a server that lists an identity column
        // once per index of the table).
        if (!out.empty() && out.back().ordinal == c.ordinal && zv::EqualsNoCase(out.back().table, c.table)) continue;
        out.push_back(std::move(c));
    }
    return out;
}

// These members are defined here because the record owns its info through a smart pointer made
// with std::make_unique, and destroying that object needs its complete type, which this file
// includes. The noexcept moves let a growing vector move the records.
IndexFacts::IndexFacts() = default;
IndexFacts::IndexFacts(IndexFacts&&) noexcept = default;
IndexFacts& IndexFacts::operator=(IndexFacts&&) noexcept = default;
IndexFacts::~IndexFacts() = default;
// The same reason holds for the foreign key record and its CZVMSSQLAzureForeignKeyInfo.
ForeignKeyFacts::ForeignKeyFacts() = default;
ForeignKeyFacts::ForeignKeyFacts(ForeignKeyFacts&&) noexcept = default;
ForeignKeyFacts& ForeignKeyFacts::operator=(ForeignKeyFacts&&) noexcept = default;
ForeignKeyFacts::~ForeignKeyFacts() = default;

namespace {

// Rows of one member (an index, a key) follow each other: a new member
// starts where the table or the member's name changes. `start` fills a new
// member from its first row, `add` takes every row's column into it.
template <class Facts, class Start, class Add>
std::vector<Facts> ReadGroups(CZVMSSQLAzureRecordsetQuery& query, const char16_t* nameColumn, Start start, Add add) {
    std::vector<Facts> out;
    if (query.GetRecordCount() <= 0 || !query.MoveFirst()) return out;
    for (; !query.GetEOF(); query.MoveNext()) {
        const std::u16string table = TextAt(query, u"table_name");
        const std::u16string name = TextAt(query, nameColumn);
        // The table is compared as well as the name, because two tables may each have an index of
        // the same name: IX_Name on A followed by IX_Name on B must give two members. Only the
        // last member is looked at, so rows that are not sorted would split one member into
        // several.
        if (out.empty() || !zv::EqualsNoCase(out.back().table, table) || out.back().info->GetSrcName() != name) {
            Facts facts;
            facts.table = table;
            // The callback must create info and set its source name, because the comparison for
            // the next row reads both.
            start(facts, name);
            out.push_back(std::move(facts));
        }
        // This runs for the first row of a member too, since that row already carries its first
        // column.
        add(out.back());
    }
    return out;
}

}  // namespace

// Takes the rows of IndexesFromViewsSQL. Both callbacks read the row the cursor stands on, so they
// work only while ReadGroups is at that row.
std::vector<IndexFacts> ReadIndexesFromViews(CZVMSSQLAzureRecordsetQuery& query) {
    return ReadGroups<IndexFacts>(
        query, u"index_name",
        [&](IndexFacts& facts, const std::u16string& name) {
            facts.info = std::make_unique<CZVMSSQLAzureIndexInfo>();
            facts.info->SetName(name);
            facts.info->SetSrcName(name);
            facts.info->SetUnique(LongAt(query, u"is_unique") != 0 ? 1 : 0);
            facts.info->SetPrimaryKey(LongAt(query, u"is_primary_key") != 0 ? 1 : 0);
            facts.info->SetClusteredAsRead(LongAt(query, u"is_clustered") != 0 ? 1 : 0);
            // A primary key and a UNIQUE constraint both count, while a plain unique index does
            // not. The difference matters because SQL Server removes the first two with DROP
            // CONSTRAINT and refuses DROP INDEX for them.
            facts.isConstraint =
                LongAt(query, u"is_primary_key") != 0 || LongAt(query, u"is_unique_constraint") != 0 ? 1 : 0;
            facts.info->SetIsConstraint(facts.isConstraint);
            facts.info->SetKeepName(1);
            facts.info->SetFilterDefinition(TextAt(query, u"filter_definition"));
        },
        [&](IndexFacts& facts) {
            // Included columns have neither a key position nor a direction, so they go into a list
            // of their own and must not reach the key fields.
            if (LongAt(query, u"is_included_column") != 0) {
                std::vector<std::u16string> included = facts.info->GetIncludedColumns();
                included.push_back(TextAt(query, u"column_name"));
                facts.info->SetIncludedColumns(std::move(included));
                return;
            }
            auto* entry = new CZVMSSQLAzureIndexFieldInfo();
            entry->FieldName = TextAt(query, u"column_name");
            // The meaning is turned round: the catalog's 1 for descending becomes order 0, and an
            // ascending column gets 1.
            entry->SetOrder(LongAt(query, u"is_descending_key") != 0 ? 0 : 1);
            facts.info->fields.push_back(entry);
        });
}

// Completes an index with details known from the views: filter, included columns, constraint flag
// and clustering. Its name, uniqueness, primary key flag and key columns stay as they were.
// Nothing here compares names, so the caller must pass two descriptions of the same index.
void TakeViewFacts(CZVMSSQLAzureIndexInfo& index, const CZVMSSQLAzureIndexInfo& fromViews) {
    index.SetFilterDefinition(fromViews.GetFilterDefinition());
    index.SetIncludedColumns(fromViews.GetIncludedColumns());
    index.SetIsConstraint(fromViews.GetIsConstraint());
    index.SetClusteredAsRead(fromViews.GetClustered());
    index.SetKeepName(1);
}

// The last value of each entry is an enabled flag, the reverse of the catalog's is_disabled: a
// disabled constraint gets 0.
std::vector<CheckFacts> ReadCheckConstraints(CZVMSSQLAzureRecordsetQuery& query) {
    std::vector<CheckFacts> out;
    if (query.GetRecordCount() <= 0 || !query.MoveFirst()) return out;
    for (; !query.GetEOF(); query.MoveNext()) {
        out.push_back({TextAt(query, u"table_name"), TextAt(query, u"check_name"), TextAt(query, u"definition"),
                       LongAt(query, u"is_disabled") != 0 ? 0 : 1});
    }
    return out;
}

// Takes the rows of ForeignKeysFromViewsSQL and returns one entry for each key, with its column
// pairs in the order of the rows.
std::vector<ForeignKeyFacts> ReadForeignKeysFromViews(CZVMSSQLAzureRecordsetQuery& query) {
    return ReadGroups<ForeignKeyFacts>(
        query, u"fk_name",
        [&](ForeignKeyFacts& facts, const std::u16string& name) {
            facts.info = std::make_unique<CZVMSSQLAzureForeignKeyInfo>();
            facts.info->SetSrcName(name);
            facts.info->SetName(name);
            // GetAction receives the sp_fkeys numbering, which is why the statement swaps codes 0
            // and 1 beforehand; the raw catalog codes would exchange CASCADE and NO ACTION.
            facts.info->SetActionDelete(facts.info->GetAction(static_cast<int>(LongAt(query, u"delete_action"))));
            facts.info->SetActionUpdate(facts.info->GetAction(static_cast<int>(LongAt(query, u"update_action"))));
            facts.info->SetReferencedTable(TextAt(query, u"referenced_table"));
            // A disabled key still exists in the catalog, so it is kept and marked as not enforced
            // instead of being skipped.
            facts.info->SetEnforceIntegrity(LongAt(query, u"is_disabled") != 0 ? 0 : 1);
            // The schema is kept beside the description because a key may refer to a table of
            // another schema, and SetReferencedTable is given the bare table name.
            facts.referencedSchema = TextAt(query, u"referenced_schema");
        },
        [&](ForeignKeyFacts& facts) {
            // Both names come from the same row, so each column stays matched with the column it
            // refers to, also in a key over several columns.
            auto* pair = new CZVMSSQLAzureForeignKeyFieldInfo();
            pair->FieldName = TextAt(query, u"column_name");
            pair->ReferencedFieldName = TextAt(query, u"referenced_column_name");
            facts.info->fields.push_back(pair);
        });
}

}  // namespace zv::catalog
