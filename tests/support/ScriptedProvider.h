#pragma once

// A scripted provider for unit tests of everything above the access layer.
// It records every statement and parameter set it receives and answers with
// scripted result sets, row counts or failures, matched by statement text or
// taken in order. It is a test double, never a server.
//
//   auto provider = zvtest::ScriptedProvider::Create();
//   auto installed = provider->Install();   // Connection::Open now uses it
//   provider->ExpectQuery(u"SELECT @@Version",
//       zvtest::ResultSet().Column(u"v", adVarWChar).Row({u"Microsoft SQL Server 2022"}));
//   provider->FailOn(u"DROP DATABASE [x]", DB_E_ERRORSINCOMMAND, u"cannot drop");
//   ... run the code under test ...
//   EXPECT_EQ(provider->StatementTexts(), (std::vector<std::u16string>{u"SELECT @@Version"}));

#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ado/ZVProvider.h"

namespace zvtest {

// Builds a scripted result set.
class ResultSet {
public:
    ResultSet();
    // A column; key marks it as part of the base table's key.
    ResultSet& Column(std::u16string name, DataTypeEnum type, long definedSize = 0);
    ResultSet& KeyColumn(std::u16string name, DataTypeEnum type, long definedSize = 0);
    // The full description of a column.
    ResultSet& Column(zv::ProviderColumn column);
    // Sets the base table of every column added so far (and later ones).
    ResultSet& BaseTable(std::u16string schema, std::u16string table, std::u16string catalog = u"");
    ResultSet& Row(std::vector<ZVAdoValue> values);
    ResultSet& RowsAffected(long n);
    operator zv::ProviderResult() const { return m_result; }
    const zv::ProviderResult& Result() const { return m_result; }

private:
    zv::ProviderResult m_result;
    std::u16string m_catalog, m_schema, m_table;
};

// A result without a result set (DDL, SET, ...) that affected n rows.
zv::ProviderResult NoResultSet(long rowsAffected = -1);

// One call the provider received.
struct RecordedStatement {
    enum Kind {
        kExecute,          // a statement run directly
        kPrepare,          // a statement prepared
        kExecutePrepared,  // a prepared statement run with new values
        kExecuteArray,     // a prepared statement run once with many parameter sets
    };
    Kind kind = kExecute;
    std::u16string sql;
    std::vector<zv::ProviderParameter> parameters;
    bool wantRows = true;
    bool storedProcedure = false;
    // The prepared statement (numbered from 1 in order of preparation) that
    // kPrepare made and kExecutePrepared / kExecuteArray ran; 0 for kExecute.
    int statementId = 0;
    long timeoutSeconds = 30;
    // kExecuteArray: the values of each parameter set.
    std::vector<std::vector<ZVAdoValue>> sets;
};

class ScriptedProvider : public zv::Provider, public std::enable_shared_from_this<ScriptedProvider> {
public:
    static std::shared_ptr<ScriptedProvider> Create();

    // Installs this provider as the default provider of ZVAdoConnection::Open
    // until the returned guard is destroyed.
    std::unique_ptr<zv::ScopedDefaultProvider> Install();

    // --- Scripts matched by the exact statement text. They stay in effect
    // for every run of that text (a later script for the same text replaces
    // the earlier one). Prepared statements are matched when they run.
    void ExpectQuery(std::u16string sql, zv::ProviderResult result);
    void ExpectRowCount(std::u16string sql, long rowsAffected);
    void FailOn(std::u16string sql, HRESULT hr, std::u16string description);
    // Scripts matched when the statement text contains the fragment (checked
    // after exact texts, in the order they were added).
    void ExpectQueryContaining(std::u16string fragment, zv::ProviderResult result);
    void FailOnContaining(std::u16string fragment, HRESULT hr, std::u16string description);

    // --- Scripts taken in order by statements that match no text script.
    void QueueResult(zv::ProviderResult result);
    void QueueFailure(HRESULT hr, std::u16string description);

    // Without a matching script and with an empty queue a statement gets
    // NoResultSet(); in strict mode it fails with E_FAIL "unscripted
    // statement: ...".
    void SetStrict(bool strict);

    // --- Sessions.
    void FailOpen(HRESULT hr, std::u16string description);
    void FailCatalogSwitch(HRESULT hr, std::u16string description);
    // An array execution of this statement text fails for the parameter set
    // at index (0-based); the other sets succeed with one row each.
    void FailArraySet(std::u16string sql, std::size_t index, HRESULT hr, std::u16string description);

    // --- What happened.
    const std::vector<RecordedStatement>& Statements() const { return m_statements; }
    // The texts of kExecute and kExecutePrepared calls, in order.
    std::vector<std::u16string> StatementTexts() const;
    void ClearStatements();
    const std::vector<zv::ProviderOpenRequest>& Opens() const { return m_opens; }
    int OpenSessions() const { return m_openSessions; }
    const std::vector<std::u16string>& CatalogSwitches() const { return m_catalogSwitches; }
    // "BEGIN", "COMMIT" and "ROLLBACK" for each transaction call, in order.
    const std::vector<std::u16string>& TransactionCalls() const { return m_transactions; }
    bool InTransaction() const { return m_inTransaction; }
    std::u16string CurrentCatalog() const { return m_currentCatalog; }

    // zv::Provider
    std::unique_ptr<zv::ProviderSession> Open(const zv::ProviderOpenRequest& request) override;

    // Used by the sessions.
    zv::ProviderResult Run(RecordedStatement statement);
    void SwitchCatalog(const std::u16string& name);
    zv::ProviderArrayResult RunArray(RecordedStatement statement);
    int NextStatementId() { return ++m_lastStatementId; }
    void Transaction(const char16_t* call);
    void SessionClosed();

private:
    ScriptedProvider() = default;
    struct Script {
        bool succeeds = false;
        zv::ProviderResult result;
        HRESULT hr = 0;
        std::u16string description;
    };
    zv::ProviderResult Answer(const Script& s, const std::u16string& sql) const;

    std::map<std::u16string, Script> m_exact;
    std::vector<std::pair<std::u16string, Script>> m_containing;
    std::vector<Script> m_queue;
    std::size_t m_queueNext = 0;
    bool m_strict = false;
    std::optional<Script> m_openFailure;
    std::optional<Script> m_catalogFailure;
    std::map<std::u16string, std::pair<std::size_t, Script>> m_arrayFailures;
    std::vector<std::u16string> m_transactions;
    bool m_inTransaction = false;
    int m_lastStatementId = 0;
    std::vector<RecordedStatement> m_statements;
    std::vector<zv::ProviderOpenRequest> m_opens;
    std::vector<std::u16string> m_catalogSwitches;
    std::u16string m_currentCatalog;
    int m_openSessions = 0;
};

}  // namespace zvtest
