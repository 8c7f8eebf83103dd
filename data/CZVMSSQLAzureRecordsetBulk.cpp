// Sends a recordset's bulk rows through the driver's bulk copy, one batch per Update, or leaves them to the INSERT statements.

#include "ado/ZVAdoRecordset.h"
#include "ado/ZVComError.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/ZVAccessErrors.h"
#include "data/CZVMSSQLAzureRecordset.h"
#include "data/ZVBulkLoad.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureField.h"

namespace {

// The first value of a one-row answer as an integer; -1 for NULL or none.
long long ScalarOf(ZVAdoConnection session, const std::u16string& sql) {
    ZVAdoRecordset result = session.Execute(sql, adCmdText);
    if (result.IsNull() || result.GetState() == adStateClosed || result.IsEOF()) return -1;
    const ZVAdoValue& v = result.GetValueRef(0);
    return v.IsEmptyOrNull() ? -1 : v.ToInt64();
}

// A refusal for the rows themselves (a constraint, a conversion): the bulk
// path works, the data does not.
bool RefusedForTheData(const CZVComError& e) {
    for (const auto& r : e.Records())
        if (r.sqlState.rfind(u"22", 0) == 0 || r.sqlState.rfind(u"23", 0) == 0) return true;
    return false;
}

}  // namespace

bool CZVMSSQLAzureRecordset::TableFiresNoTriggersHere() {
    // Asked once per table and recordset (an import sends many batches).
    const std::u16string name = zv::TwoPartName(m_WriteTable);
    if (name != m_strTriggersTable) {
        m_nTableHasTriggers = zv::AccessCall([&] {
                                  return ScalarOf(m_pConnection->GetMSSQL(), zv::BuildEnabledTriggerCount(m_WriteTable));
                              }) != 0;
        m_strTriggersTable = name;
    }
    return m_nTableHasTriggers;
}

bool CZVMSSQLAzureRecordset::UpdateAddBulkCopy(const std::vector<const CZVVariant*>& rows) {
    m_nBulkCopied = 0;
    m_strBulkCopyReason.clear();
    auto no = [&](std::u16string why) {
        m_strBulkCopyReason = std::move(why);
        return false;
    };
    if (!m_nBulkCopy) return no(u"the host asked for INSERT statements");
    // One row costs the bulk copy three exchanges with the server (the
    // table's columns, the INSERT BULK, the rows) where INSERT needs one.
    if (rows.size() < 2) return no(u"a single row");
    CZVMSSQLAzureDatabaseConnection::BulkLoadState& state = m_pConnection->GetBulkLoadState();
    if (state.bulkFails) return no(u"the server's bulk load failed earlier on this connection");
    ZVAdoConnection session = m_pConnection->GetMSSQL();
    const zv::BulkCopyFacts driver = zv::AccessCall([&] { return session.GetBulkCopyFacts(); });
    if (!driver.available) return no(u"the driver has no bulk copy");
    // A bulk batch commits by itself; inside the host's transaction the
    // rows go as statements that the transaction owns.
    if (zv::AccessCall([&] { return session.GetTransactionLevel(); }) > 0) return no(u"a transaction is open");
    if (!state.known) {
        try {
            state.standInEngine = ScalarOf(session, zv::kBulkServerProbe) == 1;
        } catch (const CZVComError&) {
            state.standInEngine = false;  // SQL Server answers NULL; a refusal means the same
        }
        state.known = true;
    }
    const zv::BulkServerFacts server = zv::BulkServerFactsFor(state.standInEngine);
    const bool triggers = !server.firesTriggers && TableFiresNoTriggersHere();
    std::vector<int> scales;
    for (std::uint32_t i = 0; i < m_nFieldCount; ++i)
        scales.push_back(static_cast<int>(WriteField(static_cast<int>(i))->GetSQLScale()));
    const zv::BulkPlan plan =
        zv::PlanBulkLoad(m_WriteTable, rows, SuppliedColumns(), driver, server, triggers, scales);
    if (!plan.bulk) return no(plan.reason);
    zv::StagedBatch staged;
    std::vector<zv::TextCut> cuts;
    std::u16string error;
    // A value without a bulk form goes with its batch through INSERT, whose
    // server says what is wrong with it.
    if (!zv::StageBulkRows(m_WriteTable, plan, rows, staged, &cuts, error)) return no(error);

    long stored = -1;
    try {
        struct IdentityOff {
            CZVMSSQLAzureRecordset& rs;
            bool on;
            // FreeTDS switches IDENTITY_INSERT on for a copy that keeps
            // identity values and leaves it on; the next INSERT without one
            // would be refused.
            ~IdentityOff() {
                if (!on) return;
                try {
                    rs.RunWrite(zv::IdentityInsertOff(rs.m_WriteTable), nullptr);
                } catch (const CZVException&) {
                }
            }
        } identityOff{*this, plan.keepIdentity};
        const zv::BulkCopyRequest request = zv::BulkRequestFor(m_WriteTable, plan);
        std::u16string key = request.table + (request.keepIdentity ? u"|identity" : u"|");
        for (const zv::BulkColumn& c : request.columns)
            key += zv::Format(u"|%d:%d", c.tableColumn, static_cast<int>(c.kind));
        if (!m_BulkCopy || !m_BulkCopy->IsOpen() || key != m_strBulkCopyKey) {
            m_BulkCopy.reset();
            m_BulkCopy = session.OpenBulkCopy(request);
            m_strBulkCopyKey = key;
        }
        stored = zv::SendStaged(*m_BulkCopy, plan, staged);
    } catch (const CZVComError& e) {
        // The refused batch left nothing of itself; its rows go through
        // INSERT, which stores them or reports the server's reason. Later
        // batches of this session skip the bulk copy: after a refused batch
        // FreeTDS 1.3 stores the next copy's rows yet reports that copy as
        // failed (seen with a CHECK violation), which would send them twice.
        // The session's own refusal (a forward-only recordset still reading
        // on it) says nothing about the server's bulk load.
        if (e.Error() != zv::AdoErrorCode(adErrIllegalOperation)) state.bulkFails = true;
        m_BulkCopy.reset();
        return no((RefusedForTheData(e) ? u"the server refused the rows of the bulk batch: "
                                        : u"the server's bulk load failed: ") +
                  e.Description());
    }
    if (stored == 0) {
        // Nothing stored although the copy reported no failure: as refused.
        state.bulkFails = true;
        return no(u"the server stored none of the bulk batch");
    }
    if (stored != static_cast<long>(rows.size()))
        throw CZVMSSQLAzureException(
            zv::Format(u"The server stored %d of the %d rows of a bulk-copy batch into %s.", stored,
                       static_cast<long>(rows.size()), zv::TwoPartName(m_WriteTable)),
            0);
    m_TextCuts.insert(m_TextCuts.end(), cuts.begin(), cuts.end());
    m_nApply = 1;
    m_nBulkCopied = 1;
    return true;
}
