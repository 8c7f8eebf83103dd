// zvmssql sync's engine: the keys the history store names since the last mark, replayed per table in one transaction of the target.
#include "app/ZVSync.h"

#include "app/ZVAppCommand.h"

#include <algorithm>
#include <map>
#include <set>

#include "ado/ZVAdoConnection.h"
#include "connection/ZVAccessErrors.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVString.h"
#include "structure/ZVChangeTracking.h"
#include "zvCoreMSSQLAzure.h"

namespace zvapp {

namespace sql = copysql;

namespace {

std::string Utf8(const std::u16string& s) { return zv::ToUtf8(s); }

// The target's transaction around one table's changes: rolled back unless
// committed, whatever leaves the scope.
class TargetTransaction {
public:
    explicit TargetTransaction(CZVMSSQLAzureDatabaseConnection& connection) : m_session(connection.GetMSSQL()) {
        zv::AccessCall([&] { m_session.BeginTrans(); });
        m_open = true;
    }
    ~TargetTransaction() {
        if (!m_open) return;
        try {
            if (m_session.GetTransactionLevel() > 0) m_session.RollbackTrans();
        } catch (...) {
            // The server may have ended the transaction itself (a conversion
            // error does); the failure that got here is the one to report.
        }
    }
    void Commit() {
        zv::AccessCall([&] { m_session.CommitTrans(); });
        m_open = false;
    }
    TargetTransaction(const TargetTransaction&) = delete;
    TargetTransaction& operator=(const TargetTransaction&) = delete;

private:
    ZVAdoConnection m_session;
    bool m_open = false;
};

// The mark a sync of a table starts from: `overlap` seconds before the
// recorded one ("" when there is none: every entry).
std::u16string StartMark(const std::u16string& mark, int overlap) {
    double date = 0;
    if (mark.empty() || !zv::ParseOleDate(mark, date)) return {};
    return zv::FormatOleDate(date - overlap / 86400.0);
}

TableReport SyncTable(CZVMSSQLAzureDatabaseConnection& source, CZVMSSQLAzureDatabaseConnection& target,
                      const TableName& name, const std::vector<zv::HistoryEntry>& entries, const SyncJob& job,
                      Progress& progress) {
    TableReport report;
    report.table = name;
    const auto start = std::chrono::steady_clock::now();
    progress.Started(name);
    try {
        CZVMSSQLAzureTable table;
        table.Create(source.GetTableSet(), name.name, name.schema, 0);
        // The rows of a key text are found by the triggers' own key
        // expression, so that they are the rows the text was written for.
        const zv::TrackedTable tracked{name.schema, name.name, table.GetTableInfo(), true};
        const std::vector<sql::ColumnFact> columnFacts = ColumnFacts(source, name);
        std::vector<sql::ColumnFact> key;
        for (CZVFieldInfo* field : zv::TrackingKeyColumns(tracked))
            for (const sql::ColumnFact& c : columnFacts)
                if (zv::EqualsNoCase(c.name, field->GetName())) key.push_back(c);
        const std::u16string keyExpression = zv::TrackingKeyExpression(tracked, name.Text());
        const HistoryKeys named = KeysOfEntries(entries);
        std::vector<std::u16string> conditions;
        for (const std::u16string& text : named.keys) {
            std::vector<std::optional<std::u16string>> values;
            try {
                for (const zv::TrackingKeyPart& part : zv::ParseTrackingKey(text, tracked)) values.push_back(part.value);
            } catch (CZVException&) {
                values.clear();  // no seek: the key expression alone finds the rows
            }
            conditions.push_back(sql::KeyCondition(key, values, keyExpression, text));
        }

        long long written = 0, updated = 0, deleted = 0;
        {
            // The target table is loaded before the transaction begins: its
            // catalog statements stay outside it (a failed one that the
            // library answers for itself would end the transaction on some
            // servers).
            BulkWriter writer(target, name, job.batchRows);
            const int columns = table.GetFieldCount();
            std::vector<int> into;
            for (int c = 0; c < columns; ++c) {
                into.push_back(writer.ColumnPosition(table.GetFieldName(c)));
                if (into.back() < 0)
                    throw CZVMSSQLAzureException(
                        u"The target table has no column " + zv::BracketName(table.GetFieldName(c)), 1);
            }
            const std::size_t step = std::max<std::size_t>(1, job.keysPerStatement);
            auto part = [&](std::size_t i) {
                return sql::AnyOf(std::vector<std::u16string>(
                    conditions.begin() + static_cast<long>(i),
                    conditions.begin() + static_cast<long>(std::min(conditions.size(), i + step))));
            };
            std::vector<int> sourceKey, targetKey;
            for (const sql::ColumnFact& k : key) {
                sourceKey.push_back(table.GetFieldIndexByName(k.name));
                targetKey.push_back(writer.ColumnPosition(k.name));
            }
            auto keyOf = [](CZVMSSQLAzureRecordset& rs, const std::vector<int>& positions) {
                std::u16string text;
                for (int p : positions) {
                    CZVVariant* v = p >= 0 ? rs.GetFieldValue(p) : nullptr;
                    text += (v && !v->IsNull() ? u"=" + v->GetStringValue() : std::u16string(u"~")) + u"\x1f";
                }
                return text;
            };
            TargetTransaction transaction(target);
            for (std::size_t i = 0; i < conditions.size(); i += step) {
                CZVMSSQLAzureFilterInfo byKey;
                byKey.SetUseSQLQuery(1);
                byKey.SetSQLQuery(part(i));
                // The source's rows of these keys, as they are now.
                std::vector<std::vector<CZVVariant>> rows;
                std::map<std::u16string, std::size_t> rowOfKey;
                {
                    CZVMSSQLAzureRecordset rs;
                    rs.GetNextRecordset(&table, &byKey, 0);
                    for (; !rs.GetEOF(); rs.MoveNext()) {
                        std::vector<CZVVariant> row(static_cast<std::size_t>(writer.ColumnCount()));
                        for (int c = 0; c < columns; ++c) {
                            CZVVariant* v = rs.GetFieldValue(c);
                            row[into[c]] = v ? *v : CZVVariant();
                        }
                        rowOfKey[keyOf(rs, sourceKey)] = rows.size();
                        rows.push_back(std::move(row));
                    }
                }
                // The target's rows of these keys: updated in place where the
                // source still has the key (rows of other tables may refer
                // to them), deleted where it has not.
                std::vector<bool> placed(rows.size());
                {
                    CZVMSSQLAzureRecordset rs;
                    rs.GetNextRecordset(&writer.Table(), &byKey, 0);
                    for (; !rs.GetEOF(); rs.MoveNext()) {
                        auto it = rowOfKey.find(keyOf(rs, targetKey));
                        if (it != rowOfKey.end() && !placed[it->second]) {
                            placed[it->second] = true;
                            rs.Edit();
                            for (int c = 0; c < writer.ColumnCount(); ++c) rs.SetFieldValue(c, &rows[it->second][c]);
                            rs.Update(1);
                            ++updated;
                        } else {
                            rs.DeleteRecord();
                            ++deleted;
                        }
                    }
                }
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    if (placed[r]) continue;
                    writer.NextRow() = rows[r];
                    written += static_cast<long long>(writer.FlushIfFull());
                }
            }
            written += static_cast<long long>(writer.Flush());
            if (!named.newestMark.empty())
                target.RunSQL(sql::RecordStateStatement(sql::kSynced, name.schema, name.name, named.newestMark));
            transaction.Commit();
        }
        report.rows = written + updated + deleted;
        report.outcome = TableOutcome::kSynced;
        report.message = std::to_string(named.keys.size()) + " keys: " + std::to_string(written) + " inserted, " +
                         std::to_string(updated) + " updated, " + std::to_string(deleted) + " deleted";
        if (job.verify) {
            const std::string replayed = report.message;
            CompareTable(source, target, report);
            report.message = report.outcome == TableOutcome::kEqual ? replayed : replayed + "; " + report.message;
        }
    } catch (CZVException& e) {
        report.outcome = TableOutcome::kFailed;
        report.message = ErrorLine(e);
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.Finished(report);
    return report;
}

}  // namespace

HistoryKeys KeysOfEntries(const std::vector<zv::HistoryEntry>& entries) {
    HistoryKeys out;
    std::set<std::u16string> seen;
    auto add = [&](const std::u16string& key) {
        if (!key.empty() && seen.insert(key).second) out.keys.push_back(key);
    };
    for (const zv::HistoryEntry& e : entries) {
        // Every state is replayed the same way: the key's rows as the source
        // has them now. An update that changed the key also leaves its old
        // key, whose rows the target no longer keeps.
        add(e.key);
        if (e.oldKey != e.key) add(e.oldKey);
        if (e.timemark > out.newestMark) out.newestMark = e.timemark;
    }
    return out;
}

CopyReport RunSync(const SyncJob& job) {
    const auto start = std::chrono::steady_clock::now();
    CopyReport report;
    Progress progress(job.progress, job.terminal);
    auto source = OpenDatabase(job.source);
    auto target = OpenDatabase(job.target);
    target->RunSQL(sql::CreateStateTableStatement());

    std::set<TableName> tracked;
    for (const auto& row : QueryRows(*source, sql::TrackedTablesQuery())) tracked.insert({row[0], row[1]});
    std::vector<TableName> tables;
    for (const TableName& t : SelectedTables(*source, job.selection)) {
        if (tracked.count(t)) {
            tables.push_back(t);
        } else if (!job.selection.include.empty()) {
            TableReport r;
            r.table = t;
            r.message = "not tracked (zvmssql track install " + Utf8(t.name) + ")";
            report.tables.push_back(r);
        }
    }
    std::map<TableName, std::u16string> marks;
    for (const auto& [t, mark] : ReadState(*target, sql::kSynced)) marks[t] = mark;
    tables = ReferencedFirst(tables, ForeignKeys(*source, tables));

    // One read of each schema's history store, from the earliest start mark
    // of its tables; each table then takes the entries from its own.
    CZVMSSQLAzureDatabaseConnectionInfo& settings =
        *static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(source->GetDatabaseConnectionInfo());
    const std::u16string ownSchema = settings.GetSchema();
    std::map<std::u16string, std::vector<zv::HistoryEntry>> history;
    std::map<std::u16string, bool> failedSchema;
    for (const TableName& t : tables) {
        if (history.count(t.schema) || failedSchema.count(t.schema)) continue;
        std::u16string since;
        bool all = false;
        for (const TableName& u : tables) {
            if (u.schema != t.schema) continue;
            const std::u16string s = StartMark(marks[u], job.overlapSeconds);
            if (s.empty()) all = true;
            else if (since.empty() || s < since) since = s;
        }
        std::vector<std::u16string> names;
        for (const TableName& u : tables)
            if (u.schema == t.schema) names.push_back(u.name);
        settings.SetSchema(t.schema);
        try {
            history[t.schema] = zv::ReadHistory(*source, all ? std::u16string() : since, names);
        } catch (CZVException& e) {
            failedSchema[t.schema] = true;
            report.failures.push_back("history store of the schema " + Utf8(zv::BracketName(t.schema)) + ": " +
                                      ErrorLine(e));
        }
    }
    settings.SetSchema(ownSchema);

    // Referenced tables first, so that new rows find the rows they refer
    // to. What that order cannot serve (a deleted row that rows of a later
    // table still refer to, tables in a cycle) fails; the transaction is
    // rolled back and the table tried again after the others, for as long
    // as a round brings a table through.
    std::vector<TableName> pending;
    for (const TableName& t : tables)
        if (!failedSchema.count(t.schema)) pending.push_back(t);
    std::map<TableName, TableReport> last;
    for (bool progressMade = true; progressMade && !pending.empty();) {
        progressMade = false;
        std::vector<TableName> again;
        for (const TableName& t : pending) {
            const std::u16string since = StartMark(marks[t], job.overlapSeconds);
            std::vector<zv::HistoryEntry> entries;
            for (const zv::HistoryEntry& e : history[t.schema])
                if (e.table == t.name && (since.empty() || e.timemark >= since)) entries.push_back(e);
            TableReport r = SyncTable(*source, *target, t, entries, job, progress);
            if (r.outcome == TableOutcome::kFailed) {
                again.push_back(t);
            } else {
                progressMade = true;
            }
            last[t] = std::move(r);
        }
        pending = std::move(again);
    }
    for (const TableName& t : tables)
        if (last.count(t)) report.tables.push_back(std::move(last[t]));
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

}  // namespace zvapp
