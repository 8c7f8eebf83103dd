// The provider interface's defaults and the process-wide provider.
#include "ado/ZVProvider.h"

#include <algorithm>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVOdbcProvider.h"

namespace zv {

ProviderArrayResult ProviderStatement::ExecuteArray(const std::vector<ProviderParameter>& shape,
                                                    const std::vector<std::vector<ZVAdoValue>>& sets,
                                                    long timeoutSeconds) {
    ProviderArrayResult out;
    out.status.assign(sets.size(), ParamSetStatus::kNotRun);
    std::vector<ProviderParameter> parameters = shape;
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (sets[i].size() != shape.size())
            throw CZVComError(AdoErrorCode(adErrInvalidArgument),
                              u"A parameter set holds another number of values than the statement has parameters.");
        for (std::size_t j = 0; j < shape.size(); ++j) parameters[j].value = sets[i][j];
        try {
            const ProviderResult r = Execute(parameters, false, timeoutSeconds);
            out.status[i] = ParamSetStatus::kSucceeded;
            if (r.rowsAffected >= 0) out.rowsAffected = (out.rowsAffected < 0 ? 0 : out.rowsAffected) + r.rowsAffected;
        } catch (const CZVComError& e) {
            out.status[i] = ParamSetStatus::kFailed;
            if (out.error == S_OK) out.error = e.Error();
            if (!out.errorText.empty()) out.errorText += u"\n";
            out.errorText += e.Description();
        }
    }
    return out;
}

namespace {

class MemoryCursor : public ProviderCursor {
public:
    explicit MemoryCursor(ProviderResult result) {
        ProviderResult first = std::move(result);
        std::vector<ProviderResult> later = std::move(first.following);
        first.following.clear();
        if (first.hasResultSet || first.rowsAffected >= 0) m_results.push_back(std::move(first));
        for (auto& r : later) m_results.push_back(std::move(r));
    }
    bool AtEnd() const override { return m_index >= m_results.size(); }
    bool HasResultSet() const override { return !AtEnd() && m_results[m_index].hasResultSet; }
    const std::vector<ProviderColumn>& Columns() const override {
        static const std::vector<ProviderColumn> none;
        return HasResultSet() ? m_results[m_index].columns : none;
    }
    long RowsAffected() const override { return AtEnd() || HasResultSet() ? -1 : m_results[m_index].rowsAffected; }
    std::size_t Fetch(std::vector<ProviderRow>& rows, std::size_t maxRows) override {
        if (!HasResultSet()) return 0;
        auto& source = m_results[m_index].rows;
        const std::size_t n = std::min(maxRows == 0 ? 1 : maxRows, source.size() - m_row);
        for (std::size_t i = 0; i < n; ++i) rows.push_back(std::move(source[m_row + i]));
        m_row += n;
        return n;
    }
    bool NextResult() override {
        if (AtEnd()) return false;
        ++m_index;
        m_row = 0;
        return !AtEnd();
    }
    void Cancel() override {}

private:
    std::vector<ProviderResult> m_results;
    std::size_t m_index = 0;
    std::size_t m_row = 0;
};

}  // namespace

std::unique_ptr<ProviderCursor> CursorOver(ProviderResult result) { return std::make_unique<MemoryCursor>(std::move(result)); }

ProviderResult ReadWhole(ProviderCursor& cursor, bool wantRows) {
    ProviderResult result;
    for (; !cursor.AtEnd(); cursor.NextResult()) {
        if (cursor.HasResultSet()) {
            // Counts before the first result set are passed over; later
            // result sets are kept for NextRecordset.
            if (!wantRows) continue;
            ProviderResult& target = result.hasResultSet ? result.following.emplace_back() : result;
            target.hasResultSet = true;
            target.columns = cursor.Columns();
            while (cursor.Fetch(target.rows, 4096) > 0) {
            }
            continue;
        }
        const long count = cursor.RowsAffected();
        if (count < 0) continue;
        result.rowCounts.push_back(count);
        if (result.rowsAffected < 0) result.rowsAffected = count;
        if (result.hasResultSet && wantRows) {
            ProviderResult& counted = result.following.emplace_back();
            counted.rowsAffected = count;
            counted.rowCounts.push_back(count);
        }
    }
    return result;
}

std::unique_ptr<ProviderCursor> ProviderStatement::OpenCursor(const std::vector<ProviderParameter>& parameters,
                                                              long timeoutSeconds) {
    return CursorOver(Execute(parameters, true, timeoutSeconds));
}

std::unique_ptr<ProviderCursor> ProviderSession::OpenCursor(const ProviderRequest& request) {
    return CursorOver(Execute(request));
}

void ProviderSession::BeginTransaction() {
    throw CZVComError(AdoErrorCode(adErrFeatureNotAvailable), u"The provider does not support transactions.");
}

void ProviderSession::EndTransaction(bool) {
    throw CZVComError(AdoErrorCode(adErrFeatureNotAvailable), u"The provider does not support transactions.");
}
namespace {
std::shared_ptr<Provider>& DefaultSlot() {
    static std::shared_ptr<Provider> provider;
    return provider;
}
}  // namespace

void SetDefaultProvider(std::shared_ptr<Provider> provider) { DefaultSlot() = std::move(provider); }

std::shared_ptr<Provider> GetDefaultProvider() {
    auto& slot = DefaultSlot();
    if (!slot) slot = CreateOdbcProvider();
    return slot;
}

void ResetDefaultProvider() { DefaultSlot() = CreateOdbcProvider(); }

ScopedDefaultProvider::ScopedDefaultProvider(std::shared_ptr<Provider> provider) : m_previous(GetDefaultProvider()) {
    SetDefaultProvider(std::move(provider));
}

ScopedDefaultProvider::~ScopedDefaultProvider() { SetDefaultProvider(std::move(m_previous)); }

}  // namespace zv
