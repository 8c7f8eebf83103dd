#pragma once

// One ODBC connection as a provider session: statements run on it one at a
// time and every result is read whole before the call returns.

#include <memory>
#include <set>
#include <string>

#include "ado/ZVOdbcApi.h"
#include "ado/ZVProvider.h"

namespace zv {

class OdbcSession : public ProviderSession {
public:
    // Connects with an ODBC connection string as it stands (the provider
    // translates the library's connection string first). The string is not
    // kept. Throws CZVComError with the driver's diagnostics.
    static std::unique_ptr<OdbcSession> Connect(const std::u16string& odbcConnectionString, long loginTimeoutSeconds);
    ~OdbcSession() override;

    ProviderResult Execute(const ProviderRequest& request) override;
    std::unique_ptr<ProviderStatement> Prepare(const ProviderRequest& request) override;
    void SetCurrentCatalog(const std::u16string& name) override;
    std::u16string GetCurrentCatalog() override;
    std::vector<std::u16string> KeyColumns(const std::u16string& catalog, const std::u16string& schema,
                                           const std::u16string& table) override;
    void Close() override;

    // Shared by the session and its prepared statements.
    struct Shared {
        SQLHDBC dbc = nullptr;
        bool open = false;
        bool lost = false;
        // Microsoft's driver: long parameters are bound with unlimited
        // length (see BindingFor).
        bool unlimitedLength = false;
        std::set<SQLHSTMT> statements;
        void Require();  // throws when closed or lost
        ~Shared();
        void Disconnect();
    };

private:
    OdbcSession() = default;
    std::shared_ptr<Shared> m_shared;
    SQLHSTMT m_direct = nullptr;
};

// Runs an allocated statement handle (direct text or prepared) with its
// parameters and reads the outcome: the first result set whole, the row
// counts of the other statements, every error of the batch.
ProviderResult RunOdbcStatement(OdbcSession::Shared& shared, SQLHSTMT h, const std::u16string* directSql,
                                const std::vector<ProviderParameter>& parameters, bool wantRows, long timeoutSeconds);

// Throws the diagnostics of a handle as CZVComError.
[[noreturn]] void ThrowOdbc(SQLSMALLINT handleType, SQLHANDLE handle, bool connecting, OdbcSession::Shared* shared,
                            const char16_t* context);

}  // namespace zv
