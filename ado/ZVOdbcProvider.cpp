#include "ado/ZVOdbcProvider.h"
#include <algorithm>

#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcSession.h"

namespace zv {

std::unique_ptr<ProviderSession> OdbcProvider::Open(const ProviderOpenRequest& request) {
    const OdbcDriverChoice driver = ResolveOdbcDriver();
    const OdbcTlsOptions tls = ResolveOdbcTlsOptions();
    std::u16string odbc = TranslateConnectionString(request, driver, tls);
    std::unique_ptr<ProviderSession> session;
    try {
        session = OdbcSession::Connect(odbc, request.loginTimeoutSeconds);
    } catch (...) {
        std::fill(odbc.begin(), odbc.end(), u'\0');
        throw;
    }
    std::fill(odbc.begin(), odbc.end(), u'\0');
    return session;
}

std::shared_ptr<Provider> CreateOdbcProvider() { return std::make_shared<OdbcProvider>(); }

}  // namespace zv
