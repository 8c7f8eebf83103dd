#include "ado/ZVOdbcProvider.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>

#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcSession.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

// A private freetds.conf for the duration of one connect: written to a file
// only the process user can read, named in FREETDSCONF while the driver
// connects, then removed and FREETDSCONF restored. It holds no credentials.
class PrivateFreeTdsConf {
public:
    explicit PrivateFreeTdsConf(const std::string& text) {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvfreetds-XXXXXX";
        std::vector<char> name(path.begin(), path.end());
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());  // created with mode 0600
        if (fd < 0) throw CZVComError(E_FAIL, u"The private FreeTDS configuration file could not be created.");
        m_path = name.data();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) {
                ::close(fd);
                ::unlink(m_path.c_str());
                throw CZVComError(E_FAIL, u"The private FreeTDS configuration file could not be written.");
            }
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (const char* prev = std::getenv("FREETDSCONF")) m_previous = prev;
        ::setenv("FREETDSCONF", m_path.c_str(), 1);
    }
    ~PrivateFreeTdsConf() {
        if (m_previous) ::setenv("FREETDSCONF", m_previous->c_str(), 1);
        else ::unsetenv("FREETDSCONF");
        ::unlink(m_path.c_str());
    }
    PrivateFreeTdsConf(const PrivateFreeTdsConf&) = delete;
    PrivateFreeTdsConf& operator=(const PrivateFreeTdsConf&) = delete;

private:
    std::string m_path;
    std::optional<std::string> m_previous;
};

std::mutex& ConnectMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

std::unique_ptr<ProviderSession> OdbcProvider::Open(const ProviderOpenRequest& request) {
    const OdbcDriverChoice driver = ResolveOdbcDriver();
    const OdbcTlsOptions tls = ResolveOdbcTlsOptions();
    OdbcConnectRecipe recipe = TranslateForDriver(request, driver, tls);
    struct Wipe {
        std::u16string& s;
        ~Wipe() { std::fill(s.begin(), s.end(), u'\0'); }
    } wipe{recipe.connectionString};
    if (recipe.freetdsConf.empty()) return OdbcSession::Connect(recipe.connectionString, request.loginTimeoutSeconds);
    std::lock_guard<std::mutex> lock(ConnectMutex());
    PrivateFreeTdsConf conf(recipe.freetdsConf);
    return OdbcSession::Connect(recipe.connectionString, request.loginTimeoutSeconds);
}

std::shared_ptr<Provider> CreateOdbcProvider() { return std::make_shared<OdbcProvider>(); }

}  // namespace zv
