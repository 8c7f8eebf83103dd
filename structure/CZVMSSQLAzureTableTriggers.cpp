// Change-tracking triggers of the live table: checks, statements and their sending.

#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/ZVChangeTracking.h"

namespace {

// Builds and runs the change-tracking triggers of one live table on the connection that table is
// bound to. The three Create methods share one path: Prepare gathers the table's names and
// description, the history store's facts, the column collations and a time expression, and
// CheckTrackable must accept them before the trigger statement is built and run. The existence
// test and the drop skip that preparation and need only names. An unbound table throws before any
// statement is sent.
CZVMSSQLAzureDatabaseConnection& ConnectionOf(CZVMSSQLAzureTable& table) {
    CZVMSSQLAzureDatabaseConnection* c = table.GetMSSQLConnection();
    if (c == nullptr) throw CZVMSSQLAzureException(u"The table is not bound to a connection", 1);
    return *c;
}

// A width in characters from COL_LENGTH's bytes of an NVARCHAR column.
long WidthOf(CZVVariant* value) {
    // COL_LENGTH gives NULL for a column that does not exist, which becomes width 0 here.
    if (value == nullptr || value->IsNull()) return 0;
    const long bytes = value->GetLong();
    // NVARCHAR(MAX) is reported as -1 and passes through unchanged; otherwise two bytes make one
    // character, so 510 bytes become 255.
    return bytes == -1 ? -1 : bytes / 2;
}

zv::HistoryStoreFacts ReadStoreFacts(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& schema) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, zv::HistoryStoreFactsSQL(schema), CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    zv::HistoryStoreFacts f;
    // Without a row the facts keep their defaults, and CheckTrackable still receives them.
    if (q.GetEOF()) return f;
    f.tableName = WidthOf(q.GetFieldValue(0));
    f.keySrc = WidthOf(q.GetFieldValue(1));
    f.keyDest = WidthOf(q.GetFieldValue(2));
    CZVVariant* collation = q.GetFieldValue(3);
    if (collation != nullptr && !collation->IsNull()) f.keyCollation = collation->GetStringValue();
    return f;
}

std::vector<zv::ColumnCollation> ReadCollations(CZVMSSQLAzureDatabaseConnection& c, const std::u16string& schema,
                                                const std::u16string& table) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, zv::ColumnCollationsSQL(schema, table), CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    std::vector<zv::ColumnCollation> out;
    for (; !q.GetEOF(); q.MoveNext()) {
        // Each value is read before the next: the cursor hands out one.
        CZVVariant* name = q.GetFieldValue(0);
        if (name == nullptr) continue;
        zv::ColumnCollation entry{name->GetStringValue(), std::u16string()};
        CZVVariant* collation = q.GetFieldValue(1);
        // Columns without a collation, such as numbers and dates, are left out, so the list can be
        // shorter than the table's column list.
        if (collation == nullptr || collation->IsNull()) continue;
        entry.collation = collation->GetStringValue();
        out.push_back(std::move(entry));
    }
    return out;
}

// The local clock is read right after the server's answer arrives, so that the two readings lie
// close together when the offset is computed.
std::u16string ReadTimeExpression(CZVMSSQLAzureDatabaseConnection& c) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, u"select getdate()", CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    CZVVariant* v = q.GetEOF() ? nullptr : q.GetFieldValue(0);
    const std::u16string server = v ? v->GetStringValue() : std::u16string();
    return zv::TimeExpression(zv::ClockOffsetSeconds(server, zv::LocalOleDateNow()));
}

// Everything a trigger statement is built from, checked before anything is
// sent: a table that cannot be tracked gets no trigger at all.
struct Prepared {
    zv::TrackedTable table;
    std::u16string timeExpression;
};

Prepared Prepare(CZVMSSQLAzureTable& table) {
    CZVMSSQLAzureDatabaseConnection& c = ConnectionOf(table);
    Prepared p;
    p.table = zv::TrackedTable{table.GetSchema(), table.GetTableName(),
                               static_cast<CZVMSSQLAzureTableInfo*>(table.GetTableInfo())};
    const zv::HistoryStoreFacts store = ReadStoreFacts(c, p.table.schema);
    zv::CheckTrackable(p.table, store, ReadCollations(c, p.table.schema, p.table.name));
    // The flag follows the collation of the store's key column, not that of the tracked table's
    // own columns.
    p.table.binaryKeys = zv::IsBinaryCollation(store.keyCollation);
    p.timeExpression = ReadTimeExpression(c);
    return p;
}

}  // namespace

// Answers 1 only when exactly one row matches the schema, table and trigger name.
int CZVMSSQLAzureTable::IsExistTrigger(std::u16string& name) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&ConnectionOf(*this), zv::TriggerExistsSQL(m_strSchema, m_strName, name),
             CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    return q.GetRecordCount() == 1 ? 1 : 0;
}

// Each call prepares afresh, so the store's facts, the collations and the clock offset are current
// when the statement is built.
void CZVMSSQLAzureTable::CreateInsertTrigger(std::u16string& name, int alter) {
    const Prepared p = Prepare(*this);
    ConnectionOf(*this).RunSQL(zv::InsertTriggerSQL(p.table, name, alter, p.timeExpression));
}

void CZVMSSQLAzureTable::CreateUpdateTrigger(std::u16string& name, int alter) {
    const Prepared p = Prepare(*this);
    ConnectionOf(*this).RunSQL(zv::UpdateTriggerSQL(p.table, name, alter, p.timeExpression));
}

void CZVMSSQLAzureTable::CreateDeleteTrigger(std::u16string& name, int alter) {
    const Prepared p = Prepare(*this);
    ConnectionOf(*this).RunSQL(zv::DeleteTriggerSQL(p.table, name, alter, p.timeExpression));
}

// The schema and trigger name are enough here, because SQL Server keeps trigger names unique
// within a schema.
void CZVMSSQLAzureTable::DropTrigger(std::u16string& name) {
    ConnectionOf(*this).RunSQL(zv::DropTriggerSQL(m_strSchema, name));
}
