// The provider interface's defaults and the process-wide provider.
#include "ado/ZVProvider.h"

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
