// The ODBC provider: driver choice, the private FreeTDS configuration and opening sessions.
#include "ado/ZVOdbcProvider.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "ado/ZVOdbcConnectionString.h"
#include "ado/ZVOdbcSession.h"
#include "frame/ZVString.h"

namespace zv {

namespace {

// The one private freetds.conf of the process. FreeTDS reads its
// certificate settings only from a configuration section, and finds the
// file through FREETDSCONF. Setting that variable around each login raced
// with every getenv of the driver manager, the driver and the host (another
// thread saw the private path most of the time during a run of connects)
// and needed a lock across the whole login. So the variable is set once,
// to a file that starts with the configuration FreeTDS would have read
// (FREETDSCONF, ~/.freetds.conf or the system's freetds.conf) and gains one
// section per distinct server and certificate setting. A section is added
// under a short lock by writing the whole file anew and renaming it into
// place, so a login reading it sees either the old or the new file; no lock
// is held while the driver connects. The file holds no credentials, has
// mode 0600 and is removed when the process ends.
class FreeTdsConfiguration {
public:
    static FreeTdsConfiguration& Instance() {
        static FreeTdsConfiguration conf;
        return conf;
    }

    void Install() {
        std::call_once(m_once, [this] { Create(); });
        if (!m_error.empty()) throw CZVComError(E_FAIL, m_error);
    }

    // The name of the section with this text (its header line is
    // "[zvCoreMSSQLAzure]"), added to the file when it is new.
    std::u16string SectionFor(const std::string& section) {
        Install();
        std::lock_guard<std::mutex> lock(m_lock);
        if (auto it = m_sections.find(section); it != m_sections.end()) return it->second;
        const std::u16string name = Format(u"%s_%d", kFreeTdsSection, static_cast<int>(m_sections.size() + 1));
        std::string body = section;
        const std::string header = "[" + ToUtf8(kFreeTdsSection) + "]";
        if (body.rfind(header, 0) == 0) body = "[" + ToUtf8(name) + "]" + body.substr(header.size());
        const std::string contents = m_contents + "\n" + body;
        Write(contents);
        m_contents = contents;
        m_sections.emplace(section, name);
        return name;
    }

    ~FreeTdsConfiguration() {
        if (!m_path.empty()) ::unlink(m_path.c_str());
    }

private:
    void Create() {
        std::string base;
        if (const char* previous = std::getenv("FREETDSCONF"); previous && *previous) base = ReadAll(previous);
        else if (const char* home = std::getenv("HOME"); home && *home && Exists(std::string(home) + "/.freetds.conf"))
            base = ReadAll(std::string(home) + "/.freetds.conf");
        else base = ReadAll("/etc/freetds/freetds.conf");
        const char* tmp = std::getenv("TMPDIR");
        m_dir = std::string(tmp && *tmp ? tmp : "/tmp");
        std::string path;
        if (!WriteNew(base, path)) {
            m_error = u"The private FreeTDS configuration file could not be written.";
            return;
        }
        m_path = path;
        m_contents = base;
        ::setenv("FREETDSCONF", m_path.c_str(), 1);
    }
    static bool Exists(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }
    static std::string ReadAll(const std::string& path) {
        std::string out;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[4096];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
            std::fclose(f);
        }
        return out;
    }
    // A new file of mode 0600 with the text; its path in `path`.
    bool WriteNew(const std::string& text, std::string& path) const {
        std::string pattern = m_dir + "/zvfreetds-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());
        if (fd < 0) return false;
        path = name.data();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n <= 0) {
                ::close(fd);
                ::unlink(path.c_str());
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return ::close(fd) == 0;
    }
    void Write(const std::string& text) {
        std::string fresh;
        if (!WriteNew(text, fresh) || ::rename(fresh.c_str(), m_path.c_str()) != 0) {
            if (!fresh.empty()) ::unlink(fresh.c_str());
            throw CZVComError(E_FAIL, u"The private FreeTDS configuration file could not be written.");
        }
    }

    std::once_flag m_once;
    std::u16string m_error;
    std::mutex m_lock;
    std::string m_dir, m_path, m_contents;
    std::map<std::string, std::u16string> m_sections;
};

}  // namespace

bool InstallFreeTdsConfiguration() noexcept {
    try {
        FreeTdsConfiguration::Instance().Install();
        return true;
    } catch (...) {
        return false;  // reported by the first FreeTDS connect that needs the file
    }
}

std::unique_ptr<ProviderSession> OdbcProvider::Open(const ProviderOpenRequest& request) {
    const OdbcDriverChoice driver = ResolveOdbcDriver();
    const OdbcTlsOptions tls = ResolveOdbcTlsOptions();
    OdbcConnectRecipe recipe = TranslateForDriver(request, driver, tls);
    struct Wipe {
        std::u16string& s;
        ~Wipe() { std::fill(s.begin(), s.end(), u'\0'); }
    } wipe{recipe.connectionString};
    if (!driver.microsoft) FreeTdsConfiguration::Instance().Install();  // before the first FreeTDS login reads it
    if (!recipe.freetdsConf.empty()) {
        const std::u16string placeholder = u"Servername=" + OdbcBraced(kFreeTdsSection) + u";";
        const std::u16string section = FreeTdsConfiguration::Instance().SectionFor(recipe.freetdsConf);
        const auto at = recipe.connectionString.find(placeholder);
        if (at == std::u16string::npos) throw CZVComError(E_FAIL, u"The FreeTDS connection string names no section.");
        recipe.connectionString.replace(at, placeholder.size(), u"Servername=" + OdbcBraced(section) + u";");
    }
    // Both SQL Server drivers have a bulk copy, switched on before connecting.
    return OdbcSession::Connect(recipe.connectionString, request.loginTimeoutSeconds, true);
}

std::shared_ptr<Provider> CreateOdbcProvider() { return std::make_shared<OdbcProvider>(); }

}  // namespace zv
