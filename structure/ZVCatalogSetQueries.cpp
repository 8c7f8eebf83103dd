// Schema-wide catalog statements of the set-based reader, narrowed to a table of names sent as data.

#include "structure/ZVCatalogSetQueries.h"

#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/ZVCatalogQueries.h"

namespace zv::catalog {

std::u16string CreateNameSetSQL() {
    return Format(u"IF OBJECT_ID(N'tempdb..%s') IS NOT NULL DROP TABLE %s; CREATE TABLE %s (name NVARCHAR(128) "
                  u"COLLATE DATABASE_DEFAULT NOT NULL)",
                  kNameSetTable, kNameSetTable, kNameSetTable);
}

std::u16string InsertNameSQL() { return Format(u"INSERT INTO %s (name) VALUES (?)", kNameSetTable); }

std::u16string DropNameSetSQL() {
    return Format(u"IF OBJECT_ID(N'tempdb..%s') IS NOT NULL DROP TABLE %s", kNameSetTable, kNameSetTable);
}

std::u16string RestrictToNameSet(const std::u16string& sql, const std::u16string& nameColumn) {
    const std::u16string condition = Format(u" AND %s IN (SELECT name FROM %s)", nameColumn, kNameSetTable);
    const std::size_t order = ToUpper(sql).rfind(u" ORDER BY ");
    if (order == std::u16string::npos) return sql + condition;
    return sql.substr(0, order) + condition + sql.substr(order);
}

std::u16string SchemaTablesSQL(const std::u16string& schema, bool withNameSet) {
    const std::u16string sql = TableListSQL(schema);
    return withNameSet ? RestrictToNameSet(sql, u"[TABLE_NAME]") : sql;
}

std::u16string SchemaColumnsSQL(const std::u16string& schema, bool withNameSet) {
    const std::u16string sql = ColumnsSQL(schema, u"");
    return withNameSet ? RestrictToNameSet(sql, u"infoColumn.TABLE_NAME") : sql;
}

std::u16string SchemaIndexesSQL(const std::u16string& schema, bool withNameSet) {
    const std::u16string sql = IndexesFromViewsSQL(schema, u"");
    return withNameSet ? RestrictToNameSet(sql, u"systables.name") : sql;
}

std::u16string SchemaForeignKeysSQL(const std::u16string& schema, bool withNameSet) {
    const std::u16string sql = ForeignKeysFromViewsSQL(schema, u"");
    return withNameSet ? RestrictToNameSet(sql, u"systables.name") : sql;
}

std::u16string SchemaViewsSQL(const std::u16string& schema) {
    return u"SELECT v.name, m.definition FROM sys.views AS v JOIN sys.sql_modules AS m ON m.object_id = v.object_id "
           u"WHERE v.schema_id = SCHEMA_ID(" +
           TextLiteral(schema, true) +
           u") AND m.definition IS NOT NULL AND v.name NOT IN (N'syssegments', N'sysconstraints') ORDER BY v.name";
}

}  // namespace zv::catalog
