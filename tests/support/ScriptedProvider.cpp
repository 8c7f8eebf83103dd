/*
 * Stands in for a database provider in tests: SQL is answered from prepared scripts, and no server
 * is contacted. A test builds results with the fluent ResultSet calls, registers them or failures
 * on the provider, then installs it as the default. Sessions and prepared statements hold no
 * answers of their own; they turn each execution into a RecordedStatement and hand it to the
 * provider, which logs it and picks the reply. Transaction state, current catalog, open session
 * count and the log live in the provider, so all its sessions share them.
 */
#include "support/ScriptedProvider.h"

#include "frame/ZVString.h"

namespace zvtest {

// ------------------------------------------------------------------ ResultSet

ResultSet::ResultSet() { m_result.hasResultSet = true; }

ResultSet& ResultSet::Column(std::u16string name, DataTypeEnum type, long definedSize) {
    zv::ProviderColumn c;
    c.name = std::move(name);
    c.type = type;
    c.definedSize = definedSize;
    return Column(std::move(c));
}

ResultSet& ResultSet::KeyColumn(std::u16string name, DataTypeEnum type, long definedSize) {
    zv::ProviderColumn c;
    c.name = std::move(name);
    c.type = type;
    c.definedSize = definedSize;
    c.isKey = true;
    c.nullable = false;
    return Column(std::move(c));
}

// Fills in the base table only when the column names none, so a column that carries its own keeps
// it. The base column falls back to the column's name: "id" added after BaseTable set table
// "orders" reports orders.id.
ResultSet& ResultSet::Column(zv::ProviderColumn column) {
    if (column.baseTable.empty() && !m_table.empty()) {
        column.baseCatalog = m_catalog;
        column.baseSchema = m_schema;
        column.baseTable = m_table;
    }
    if (column.baseColumn.empty() && !column.baseTable.empty()) column.baseColumn = column.name;
    m_result.columns.push_back(std::move(column));
    return *this;
}

// Applies to columns already added as well as later ones, so it can come before or after them.
// Earlier columns have their base table overwritten, even one they brought themselves, but a base
// column already set is kept.
ResultSet& ResultSet::BaseTable(std::u16string schema, std::u16string table, std::u16string catalog) {
    m_schema = std::move(schema);
    m_table = std::move(table);
    m_catalog = std::move(catalog);
    for (auto& c : m_result.columns) {
        c.baseCatalog = m_catalog;
        c.baseSchema = m_schema;
        c.baseTable = m_table;
        if (c.baseColumn.empty()) c.baseColumn = c.name;
    }
    return *this;
}

ResultSet& ResultSet::Row(std::vector<ZVAdoValue> values) {
    // A short row is padded with NULLs, so that scripts stay readable.
    while (values.size() < m_result.columns.size()) values.push_back(ZVAdoValue::Null());
    // Values beyond the column count are dropped. With three columns, one value becomes value,
    // NULL, NULL, and a fourth value is lost. The width is the column count at this moment, so
    // declare the columns before adding rows.
    values.resize(m_result.columns.size());
    m_result.rows.push_back(std::move(values));
    return *this;
}

ResultSet& ResultSet::RowsAffected(long n) {
    m_result.rowsAffected = n;
    return *this;
}

zv::ProviderResult NoResultSet(long rowsAffected) {
    zv::ProviderResult r;
    r.hasResultSet = false;
    r.rowsAffected = rowsAffected;
    return r;
}

// ------------------------------------------------------------------ sessions

namespace {

// Keeps the request it was prepared from and the id given at Prepare, so that its executions can
// be matched to the recorded preparation. Its shared pointer keeps the provider alive as long as
// the statement.
class ScriptedStatement : public zv::ProviderStatement {
public:
    ScriptedStatement(std::shared_ptr<ScriptedProvider> p, zv::ProviderRequest r, int id)
        : m_provider(std::move(p)), m_request(std::move(r)), m_id(id) {}
    zv::ProviderResult Execute(const std::vector<zv::ProviderParameter>& parameters, bool wantRows,
                               long timeoutSeconds) override {
        RecordedStatement s = Recorded(RecordedStatement::kExecutePrepared, timeoutSeconds);
        s.parameters = parameters;
        s.wantRows = wantRows;
        return m_provider->Run(std::move(s));
    }
    zv::ProviderArrayResult ExecuteArray(const std::vector<zv::ProviderParameter>& shape,
                                         const std::vector<std::vector<ZVAdoValue>>& sets, long timeoutSeconds) override {
        RecordedStatement s = Recorded(RecordedStatement::kExecuteArray, timeoutSeconds);
        s.parameters = shape;
        s.sets = sets;
        s.wantRows = false;
        return m_provider->RunArray(std::move(s));
    }

private:
    // Takes the text and id from preparation but leaves parameters, sets and wantRows to the
    // caller, since those belong to the single execution.
    RecordedStatement Recorded(RecordedStatement::Kind kind, long timeoutSeconds) const {
        RecordedStatement s;
        s.kind = kind;
        s.sql = m_request.sql;
        s.storedProcedure = m_request.storedProcedure;
        s.statementId = m_id;
        s.timeoutSeconds = timeoutSeconds;
        return s;
    }
    std::shared_ptr<ScriptedProvider> m_provider;
    zv::ProviderRequest m_request;
    int m_id;
};

class ScriptedSession : public zv::ProviderSession {
public:
    explicit ScriptedSession(std::shared_ptr<ScriptedProvider> p) : m_provider(std::move(p)) {}
    ~ScriptedSession() override {
        // Closes a session that was dropped without Close. The m_open flag keeps the provider from
        // counting the same session down twice.
        if (m_open) m_provider->SessionClosed();
    }
    zv::ProviderResult Execute(const zv::ProviderRequest& request) override {
        RecordedStatement s;
        s.kind = RecordedStatement::kExecute;
        s.sql = request.sql;
        s.parameters = request.parameters;
        s.wantRows = request.wantRows;
        s.storedProcedure = request.storedProcedure;
        s.timeoutSeconds = request.timeoutSeconds;
        return m_provider->Run(std::move(s));
    }
    std::unique_ptr<zv::ProviderStatement> Prepare(const zv::ProviderRequest& request) override {
        RecordedStatement s;
        s.kind = RecordedStatement::kPrepare;
        s.sql = request.sql;
        s.parameters = request.parameters;
        s.wantRows = request.wantRows;
        s.storedProcedure = request.storedProcedure;
        s.timeoutSeconds = request.timeoutSeconds;
        s.statementId = m_provider->NextStatementId();
        const int id = s.statementId;
        // Only records the preparation: Run returns for kPrepare before it looks at any script. A
        // failure scripted for this text therefore shows up when the statement is executed, and no
        // queued answer is used up here.
        m_provider->Run(std::move(s));
        return std::make_unique<ScriptedStatement>(m_provider, request, id);
    }
    void SetCurrentCatalog(const std::u16string& name) override { m_provider->SwitchCatalog(name); }
    std::u16string GetCurrentCatalog() override { return m_provider->CurrentCatalog(); }
    void BeginTransaction() override { m_provider->Transaction(u"BEGIN"); }
    void EndTransaction(bool commit) override { m_provider->Transaction(commit ? u"COMMIT" : u"ROLLBACK"); }
    void Close() override {
        if (m_open) m_provider->SessionClosed();
        m_open = false;
    }

private:
    std::shared_ptr<ScriptedProvider> m_provider;
    bool m_open = true;
};

}  // namespace

// ------------------------------------------------------------ ScriptedProvider

std::shared_ptr<ScriptedProvider> ScriptedProvider::Create() {
    // The provider must be owned by a shared_ptr from the start, because Install and Open call
    // shared_from_this.
    return std::shared_ptr<ScriptedProvider>(new ScriptedProvider());
}

std::unique_ptr<zv::ScopedDefaultProvider> ScriptedProvider::Install() {
    return std::make_unique<zv::ScopedDefaultProvider>(shared_from_this());
}

void ScriptedProvider::ExpectQuery(std::u16string sql, zv::ProviderResult result) {
    Script s;
    s.succeeds = true;
    s.result = std::move(result);
    // Keyed by the whole statement text, and a later script for the same text, success or failure,
    // replaces the earlier one. The answer is not used up and serves repeated executions.
    m_exact[std::move(sql)] = std::move(s);
}

void ScriptedProvider::ExpectRowCount(std::u16string sql, long rowsAffected) { ExpectQuery(std::move(sql), NoResultSet(rowsAffected)); }

void ScriptedProvider::FailOn(std::u16string sql, HRESULT hr, std::u16string description) {
    Script s;
    s.hr = hr;
    s.description = std::move(description);
    m_exact[std::move(sql)] = std::move(s);
}

void ScriptedProvider::ExpectQueryContaining(std::u16string fragment, zv::ProviderResult result) {
    Script s;
    s.succeeds = true;
    s.result = std::move(result);
    // Fragments are tried in the order they were added and the first match wins, so add a specific
    // fragment before a more general one. The search is case-sensitive.
    m_containing.emplace_back(std::move(fragment), std::move(s));
}

void ScriptedProvider::FailOnContaining(std::u16string fragment, HRESULT hr, std::u16string description) {
    Script s;
    s.hr = hr;
    s.description = std::move(description);
    m_containing.emplace_back(std::move(fragment), std::move(s));
}

void ScriptedProvider::QueueResult(zv::ProviderResult result) {
    Script s;
    s.succeeds = true;
    s.result = std::move(result);
    m_queue.push_back(std::move(s));
}

void ScriptedProvider::QueueFailure(HRESULT hr, std::u16string description) {
    Script s;
    s.hr = hr;
    s.description = std::move(description);
    m_queue.push_back(std::move(s));
}

void ScriptedProvider::SetStrict(bool strict) { m_strict = strict; }

void ScriptedProvider::FailOpen(HRESULT hr, std::u16string description) {
    Script s;
    s.hr = hr;
    s.description = std::move(description);
    // Stays in force for later opens too, as Open does not clear it.
    m_openFailure = std::move(s);
}

void ScriptedProvider::FailCatalogSwitch(HRESULT hr, std::u16string description) {
    Script s;
    s.hr = hr;
    s.description = std::move(description);
    m_catalogFailure = std::move(s);
}

void ScriptedProvider::FailArraySet(std::u16string sql, std::size_t index, HRESULT hr, std::u16string description) {
    Script s;
    s.hr = hr;
    s.description = std::move(description);
    m_arrayFailures[std::move(sql)] = {index, std::move(s)};
}

// One flag tracks the transaction for the whole provider, so a second BEGIN throws even when it
// comes from another session. A rejected call throws before it is logged, leaving only accepted
// calls in m_transactions.
void ScriptedProvider::Transaction(const char16_t* call) {
    const std::u16string c = call;
    if (c == u"BEGIN" && m_inTransaction) throw CZVComError(E_FAIL, u"scripted: a transaction is already open");
    if (c != u"BEGIN" && !m_inTransaction) throw CZVComError(E_FAIL, u"scripted: no transaction is open");
    m_inTransaction = c == u"BEGIN";
    m_transactions.push_back(c);
}

void ScriptedProvider::SessionClosed() {
    --m_openSessions;
    // A session closed in the middle of a transaction rolls it back.
    if (m_inTransaction) Transaction(u"ROLLBACK");
}

// Does not consult the exact, fragment or queued scripts, nor strict mode; only FailArraySet
// changes the outcome. A failing set is reported in the result and not thrown. With three sets and
// index 1, the statuses are succeeded, failed, succeeded and rowsAffected is 2; index 3 would lie
// outside the sets and be ignored.
zv::ProviderArrayResult ScriptedProvider::RunArray(RecordedStatement statement) {
    zv::ProviderArrayResult out;
    out.status.assign(statement.sets.size(), zv::ParamSetStatus::kSucceeded);
    out.rowsAffected = static_cast<long>(statement.sets.size());
    if (auto it = m_arrayFailures.find(statement.sql); it != m_arrayFailures.end() && it->second.first < out.status.size()) {
        out.status[it->second.first] = zv::ParamSetStatus::kFailed;
        out.rowsAffected -= 1;
        out.error = it->second.second.hr;
        out.errorText = it->second.second.description;
    }
    m_statements.push_back(std::move(statement));
    return out;
}

std::vector<std::u16string> ScriptedProvider::StatementTexts() const {
    std::vector<std::u16string> out;
    // Preparations are left out, so a statement prepared once and executed twice appears twice,
    // not three times.
    for (const auto& s : m_statements)
        if (s.kind != RecordedStatement::kPrepare) out.push_back(s.sql);
    return out;
}

void ScriptedProvider::ClearStatements() { m_statements.clear(); }

std::unique_ptr<zv::ProviderSession> ScriptedProvider::Open(const zv::ProviderOpenRequest& request) {
    // Logged before a scripted failure can throw, so refused attempts are visible too. They do not
    // raise the open session count.
    m_opens.push_back(request);
    if (m_openFailure) throw CZVComError(m_openFailure->hr, m_openFailure->description);
    m_currentCatalog = request.initialCatalog;
    if (m_currentCatalog.empty()) {
        // The catalog the connection string names, else master.
        m_currentCatalog = u"master";
        const std::u16string& cs = request.connectionString;
        for (const char16_t* key : {u"Initial Catalog", u"Database"}) {
            // The key is searched in a lowered copy while the value is cut from the original,
            // which keeps the catalog's case. In "Server=x;Initial Catalog=Sales;Encrypt=yes" the
            // equals sign is at 24 and the next semicolon at 30, so five characters from 25 give
            // "Sales".
            const std::u16string lower = zv::ToLower(cs), k = zv::ToLower(key);
            const auto at = lower.find(k);
            if (at == std::u16string::npos) continue;
            const auto eq = cs.find(u'=', at);
            if (eq == std::u16string::npos) continue;
            const auto end = cs.find(u';', eq);
            m_currentCatalog = zv::Trim(cs.substr(eq + 1, end == std::u16string::npos ? std::u16string::npos : end - eq - 1));
            break;
        }
    }
    ++m_openSessions;
    return std::make_unique<ScriptedSession>(shared_from_this());
}

zv::ProviderResult ScriptedProvider::Answer(const Script& s, const std::u16string& sql) const {
    // Without a description the error carries the statement text, which shows the test which
    // statement hit the script.
    if (!s.succeeds) throw CZVComError(s.hr, s.description.empty() ? u"scripted failure: " + sql : s.description);
    return s.result;
}

// Looks for an answer in a fixed order: exact text, then fragments, then the queue, then an error
// in strict mode or an empty success otherwise. The statement is logged first, so failed and
// unscripted ones are recorded as well.
zv::ProviderResult ScriptedProvider::Run(RecordedStatement statement) {
    const std::u16string sql = statement.sql;
    const bool prepareOnly = statement.kind == RecordedStatement::kPrepare;
    m_statements.push_back(std::move(statement));
    if (prepareOnly) return NoResultSet();
    if (auto it = m_exact.find(sql); it != m_exact.end()) return Answer(it->second, sql);
    for (const auto& [fragment, script] : m_containing)
        if (sql.find(fragment) != std::u16string::npos) return Answer(script, sql);
    // The position moves on before Answer runs, so a queued failure is used up even though it
    // throws. Statements answered by an exact or fragment script leave the queue untouched.
    if (m_queueNext < m_queue.size()) return Answer(m_queue[m_queueNext++], sql);
    if (m_strict) throw CZVComError(E_FAIL, u"unscripted statement: " + sql);
    return NoResultSet();
}

void ScriptedProvider::SwitchCatalog(const std::u16string& name) {
    // The attempt is logged even if it fails, while the current catalog changes only on success.
    m_catalogSwitches.push_back(name);
    if (m_catalogFailure) throw CZVComError(m_catalogFailure->hr, m_catalogFailure->description);
    m_currentCatalog = name;
}


}  // namespace zvtest
