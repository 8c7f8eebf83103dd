// Explains failed logins that a user can fix: an unknown host, a closed port, the TLS certificate check.
#include "connection/ZVConnectHints.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ado/ZVOdbcConnectionString.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/ZVString.h"

namespace zv {

Reach ProbePort(const std::u16string& host, long port, int seconds) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(ToUtf8(host).c_str(), service.c_str(), &hints, &found) != 0) return Reach::kUnknownHost;
    Reach reach = Reach::kRefused;
    for (addrinfo* a = found; a && reach != Reach::kAnswers; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            reach = Reach::kAnswers;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int soError = 0;
            socklen_t length = sizeof soError;
            const int ready = poll(&p, 1, seconds * 1000);
            if (ready == 0) reach = Reach::kNoAnswer;
            else if (ready == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) == 0 && soError == 0)
                reach = Reach::kAnswers;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return reach;
}

bool PortAnswers(const std::u16string& host, long port, int seconds) {
    return ProbePort(host, port, seconds) == Reach::kAnswers;
}

std::u16string ReachFailureHint(const CZVMSSQLAzureDatabaseConnectionInfo& settings, const CZVComError& error) {
    const bool timedOut = HasSqlState(error.Records(), u"HYT00");
    if (!HasSqlState(error.Records(), u"08001") && !timedOut) return {};
    const std::u16string host = settings.GetHostName();
    // A named instance's port comes from the browser service.
    if (host.empty() || host.find(u'\\') != std::u16string::npos) return {};
    const long port = settings.GetHostPort() > 0 ? settings.GetHostPort() : 1433;
    // A time-out already waited as long as asked: no probe that waits more.
    if (timedOut)
        return Format(u"No login answer from %s,%d within the login time-out: check that a server listens there (a "
                      u"firewall may drop the connection), or allow more time.",
                      host, static_cast<int>(port));
    switch (ProbePort(host, port, 3)) {
    case Reach::kUnknownHost:
        return Format(u"The host name \"%s\" is not known here: check its spelling (the form host,port names a port).",
                      host);
    case Reach::kRefused:
        return Format(u"Nothing accepts connections at %s,%d: check the port (host,port or --port) and that the server "
                      u"listens for TCP connections there.",
                      host, static_cast<int>(port));
    case Reach::kNoAnswer:
        return Format(u"%s,%d does not answer: a firewall may drop the connection, or the host is down.", host,
                      static_cast<int>(port));
    case Reach::kAnswers:
        break;
    }
    return {};
}

std::u16string TlsFailureHint(const CZVMSSQLAzureDatabaseConnectionInfo& settings, const CZVComError& error) {
    if (!HasSqlState(error.Records(), u"08001") || settings.GetEncryptType() == aetNoEncrypt) return {};
    // Another record that says what went wrong (login failed, 18456) is
    // the cause; FreeTDS's informational 01000 records say nothing more.
    for (const auto& r : error.Records())
        if (r.sqlState != u"08001" && r.sqlState.rfind(u"01", 0) != 0) return {};
    const OdbcTlsOptions tls = ResolveOdbcTlsOptions();
    if (tls.trustServerCertificate) return {};
    const std::u16string host = settings.GetHostName();
    const long port = settings.GetHostPort() > 0 ? settings.GetHostPort() : 1433;
    // A named instance (host\instance) is reached through the browser
    // service: its port is not known here.
    if (host.empty() || host.find(u'\\') != std::u16string::npos || !PortAnswers(host, port, 3)) return {};
    const std::u16string checkedAgainst =
        tls.caFile == u"system" ? std::u16string(u"the system's CA store") : u"the CA file " + tls.caFile;
    return Format(
        u"The server at %s,%d answers, but the encrypted login failed: most likely the TLS handshake or the "
        u"check of the server's certificate against %s failed. Either name the CA that signed the server's "
        u"certificate in ZV_ODBC_CA_FILE (a PEM file), or trust the certificate explicitly, without checking it "
        u"(ZVSetOdbcTrustServerCertificate(1), ZV_ODBC_TRUST_SERVER_CERTIFICATE=1, zvmssql "
        u"--trust-server-certificate).",
        host, static_cast<int>(port), checkedAgainst);
}

}  // namespace zv
