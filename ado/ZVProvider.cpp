// The provider interface's defaults and the process-wide provider.
#include "ado/ZVProvider.h"

#include <algorithm>

#include "ado/ZVAdoConstants.h"
#include "ado/ZVOdbcProvider.h"
#include "ado/ZVRowStore.h"

namespace zv {

// Supplies fallback behaviour for providers that return only whole results, and holds the provider
// the process uses. An array execution runs its sets one after another and goes on past a set that
// throws CZVComError, recording each outcome. Cursors are opened by running Execute and replaying
// its result from memory; ReadWhole goes the other way and drains a cursor into one result. Both
// directions share a rule: the first result's rowCounts lists the counts of the whole batch,
// including those repeated in following. The default provider sits in one shared slot, filled on
// first request and swapped by the scoped guard.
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
    // Lays the nested result out flat, in batch order. For a batch reporting 3, then a result set,
    // then 5, rowCounts is {3, 5} and following holds the 5, so one count is leading and m_results
    // becomes count 3, the rows, count 5. A result with neither rows nor counts adds no entry of
    // its own.
    explicit MemoryCursor(ProviderResult result) {
        ProviderResult first = std::move(result);
        // Taken out before first is moved into m_results, so the later results are not also
        // carried along inside it.
        std::vector<ProviderResult> later = std::move(first.following);
        first.following.clear();
        // The counts of the statements before the first result set: those
        // of rowCounts that no later result accounts for.
        std::size_t laterCounts = 0;
        for (const auto& r : later)
            laterCounts += !r.rowCounts.empty() ? r.rowCounts.size() : (!r.hasResultSet && r.rowsAffected >= 0 ? 1 : 0);
        // The comparison comes first because the sizes are unsigned and a plain subtraction could
        // wrap to a huge count.
        const std::size_t leading = first.rowCounts.size() > laterCounts ? first.rowCounts.size() - laterCounts : 0;
        if (first.hasResultSet) {
            for (std::size_t i = 0; i < leading; ++i) {
                ProviderResult counted;
                counted.rowsAffected = first.rowCounts[i];
                m_results.push_back(std::move(counted));
            }
            m_results.push_back(std::move(first));
        } else if (first.rowsAffected >= 0 || !first.rowCounts.empty()) {
            // The minimum of one covers a result that sets only rowsAffected and leaves rowCounts
            // empty.
            for (std::size_t i = 0; i < std::max<std::size_t>(leading, 1); ++i) {
                ProviderResult counted;
                counted.rowsAffected = first.rowCounts.empty() ? first.rowsAffected : first.rowCounts[i];
                m_results.push_back(std::move(counted));
            }
        }
        for (auto& r : later) m_results.push_back(std::move(r));
    }
    bool AtEnd() const override { return m_index >= m_results.size(); }
    bool HasResultSet() const override { return !AtEnd() && m_results[m_index].hasResultSet; }
    const std::vector<ProviderColumn>& Columns() const override {
        // Static, because a reference is returned and must outlive the call.
        static const std::vector<ProviderColumn> none;
        return HasResultSet() ? m_results[m_index].columns : none;
    }
    long RowsAffected() const override { return AtEnd() || HasResultSet() ? -1 : m_results[m_index].rowsAffected; }
    std::size_t Fetch(std::vector<ProviderRow>& rows, std::size_t maxRows) override {
        if (!HasResultSet()) return 0;
        auto& source = m_results[m_index].rows;
        // A maxRows of 0 still asks for one row, so a return of 0 can only mean that the set is
        // exhausted. m_row grows by no more than what is left, so the subtraction cannot wrap.
        const std::size_t n = std::min(maxRows == 0 ? 1 : maxRows, source.size() - m_row);
        // Rows are moved out, so each can be fetched only once.
        for (std::size_t i = 0; i < n; ++i) rows.push_back(std::move(source[m_row + i]));
        m_row += n;
        return n;
    }
    bool NextResult() override {
        if (AtEnd()) return false;
        ++m_index;
        // m_row belongs to the current result and must restart with the next one, or its first
        // rows would be skipped.
        m_row = 0;
        return !AtEnd();
    }
    void Cancel() override {}

private:
    std::vector<ProviderResult> m_results;
    // Equals m_results.size() once the cursor is at its end.
    std::size_t m_index = 0;
    std::size_t m_row = 0;
};

}  // namespace

std::unique_ptr<ProviderCursor> CursorOver(ProviderResult result) { return std::make_unique<MemoryCursor>(std::move(result)); }

// Goes through a temporary block of rows, which AppendRow then splits into columns. The count
// returned is the one from Fetch, so 0 still marks the end of the result set.
std::size_t ProviderCursor::FetchInto(RowStore& store, std::size_t maxRows) {
    std::vector<ProviderRow> rows;
    const std::size_t n = Fetch(rows, maxRows);
    for (auto& r : rows) store.AppendRow(r);
    return n;
}

namespace {
// Leaves the cursor on the result set it has read; the caller must call NextResult to go on.
void ReadResultSet(ProviderCursor& cursor, ProviderResult& target) {
    target.hasResultSet = true;
    target.columns = cursor.Columns();
    // Fetch appends to target.rows itself, so the loop needs no body and stops at the first empty
    // block.
    while (cursor.Fetch(target.rows, 4096) > 0) {
    }
}
}  // namespace

// The continue statements still pass through NextResult in the loop header, so each turn moves the
// cursor on.
std::vector<ProviderResult> ReadRest(ProviderCursor& cursor, std::vector<long>& counts) {
    std::vector<ProviderResult> out;
    for (; !cursor.AtEnd(); cursor.NextResult()) {
        if (cursor.HasResultSet()) {
            ReadResultSet(cursor, out.emplace_back());
            continue;
        }
        const long count = cursor.RowsAffected();
        if (count < 0) continue;
        counts.push_back(count);
        ProviderResult& counted = out.emplace_back();
        counted.rowsAffected = count;
        // Repeated in the result's own rowCounts so that MemoryCursor can tell which of the
        // batch's counts belong to later results.
        counted.rowCounts.push_back(count);
    }
    return out;
}

// Without wantRows the loop never stops at a result set: it runs to the end of the batch, collects
// the counts and leaves following empty.
ProviderResult ReadWhole(ProviderCursor& cursor, bool wantRows) {
    ProviderResult result;
    // Counts before the first result set are passed over (noted); the later
    // results are kept for NextRecordset.
    for (; !cursor.AtEnd() && !(wantRows && cursor.HasResultSet()); cursor.NextResult())
        if (!cursor.HasResultSet() && cursor.RowsAffected() >= 0) result.rowCounts.push_back(cursor.RowsAffected());
    if (!cursor.AtEnd()) {
        ReadResultSet(cursor, result);
        cursor.NextResult();
        result.following = ReadRest(cursor, result.rowCounts);
    }
    // The first count stands for the batch: {3, 5} gives 3. With no counts, rowsAffected stays -1.
    if (!result.rowCounts.empty()) result.rowsAffected = result.rowCounts.front();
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

std::unique_ptr<ProviderBulkCopy> ProviderSession::OpenBulkCopy(const BulkCopyRequest&) {
    throw CZVComError(AdoErrorCode(adErrFeatureNotAvailable), u"The provider has no bulk copy.");
}
namespace {
// A function-local static is built on first use, so the slot is ready even for calls made during
// static initialisation elsewhere.
std::shared_ptr<Provider>& DefaultSlot() {
    static std::shared_ptr<Provider> provider;
    return provider;
}
}  // namespace

// Passing null empties the slot, and the next GetDefaultProvider creates the ODBC provider again.
void SetDefaultProvider(std::shared_ptr<Provider> provider) { DefaultSlot() = std::move(provider); }

std::shared_ptr<Provider> GetDefaultProvider() {
    auto& slot = DefaultSlot();
    if (!slot) slot = CreateOdbcProvider();
    return slot;
}

void ResetDefaultProvider() { DefaultSlot() = CreateOdbcProvider(); }

// m_previous is initialised before the body replaces the slot. As GetDefaultProvider fills an
// empty slot, the guard may create the ODBC provider just to have something to restore.
ScopedDefaultProvider::ScopedDefaultProvider(std::shared_ptr<Provider> provider) : m_previous(GetDefaultProvider()) {
    SetDefaultProvider(std::move(provider));
}

// Puts back what was there at construction, so nested guards must end in reverse order.
ScopedDefaultProvider::~ScopedDefaultProvider() { SetDefaultProvider(std::move(m_previous)); }

}  // namespace zv
