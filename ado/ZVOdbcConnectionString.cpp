// The ODBC driver's connection string and FreeTDS configuration from the
// provider's connection string, and the library's driver settings.
#include "ado/ZVOdbcConnectionString.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "ado/ZVConnectionString.h"
#include "ado/ZVOdbcProvider.h"
#include "frame/ZVString.h"

namespace zv {
namespace {

// The library settings of driver and certificate trust: a host may set them
// while other threads open connections, so they are read and written under
// one lock.
std::mutex& SettingsLock() {
    static std::mutex m;
    return m;
}

std::u16string& DriverSettingSlot() {
    static std::u16string driver;
    return driver;
}

int& TrustSettingSlot() {
    static int trust = -1;
    return trust;
}

std::u16string DriverSetting() {
    std::lock_guard<std::mutex> lock(SettingsLock());
    return DriverSettingSlot();
}

int TrustSetting() {
    std::lock_guard<std::mutex> lock(SettingsLock());
    return TrustSettingSlot();
}

bool FileExists(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::u16string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? FromUtf8(v) : std::u16string();
}

bool Truthy(const std::u16string& v) {
    const std::u16string t = ToLower(Trim(v));
    return t == u"1" || t == u"yes" || t == u"true" || t == u"on";
}

[[noreturn]] void Fail(const std::u16string& text) { throw CZVComError(E_FAIL, text); }

}  // namespace

std::pair<int, int> FreeTdsLibraryVersion(const std::string& path) {
    // The library carries its version as text ("freetds v1.3.17"); the
    // driver answers SQL_DRIVER_VER only once connected, and the connection
    // string must be right before that.
    static std::mutex lock;
    static std::map<std::string, std::pair<int, int>> known;
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = known.find(path); it != known.end()) return it->second;
    std::pair<int, int> version{0, 0};
    std::ifstream in(path, std::ios::binary);
    if (in) {
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        static const std::string kMarker = "freetds v";
        if (const auto at = bytes.find(kMarker); at != std::string::npos) {
            int major = 0, minor = 0;
            if (std::sscanf(bytes.c_str() + at + kMarker.size(), "%d.%d", &major, &minor) == 2) version = {major, minor};
        }
    }
    known[path] = version;
    return version;
}

namespace {
// The library file behind a FreeTDS choice: the path itself, or for a
// registered name the first of the usual paths that exists.
std::string FreeTdsLibraryPath(const std::u16string& driver);
}  // namespace

OdbcDriverChoice DriverChoiceFor(const std::u16string& driver) {
    OdbcDriverChoice c;
    c.driver = driver;
    const std::u16string lower = ToLower(driver);
    c.microsoft = lower.find(u"msodbcsql") != std::u16string::npos || lower.find(u"odbc driver") != std::u16string::npos;
    if (!c.microsoft) {
        // A version that cannot be read is taken to be a current one.
        const auto [major, minor] = FreeTdsLibraryVersion(FreeTdsLibraryPath(driver));
        c.doublesClosingBraces = major == 0 || major > 1 || (major == 1 && minor >= 4);
    }
    return c;
}

namespace {
const char* const kFreeTdsPaths[] = {
    "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/i386-linux-gnu/odbc/libtdsodbc.so",   "/usr/lib/odbc/libtdsodbc.so",
    "/usr/lib64/libtdsodbc.so",                     "/usr/lib/libtdsodbc.so",
    "/usr/local/lib/libtdsodbc.so",
};

std::string FreeTdsLibraryPath(const std::u16string& driver) {
    if (driver.find(u'/') != std::u16string::npos) return ToUtf8(driver);
    for (const char* p : kFreeTdsPaths)
        if (FileExists(p)) return p;
    return {};
}
}  // namespace

OdbcDriverChoice ResolveOdbcDriver() {
    if (const std::u16string set = DriverSetting(); !set.empty()) return DriverChoiceFor(set);
    const std::u16string env = Trim(Env("ZV_ODBC_DRIVER"));
    if (!env.empty()) return DriverChoiceFor(env);
    for (const char* p : kFreeTdsPaths)
        if (FileExists(p)) return DriverChoiceFor(FromAscii(p));
    return DriverChoiceFor(u"FreeTDS");
}

OdbcTlsOptions ResolveOdbcTlsOptions() {
    OdbcTlsOptions o;
    if (const int trust = TrustSetting(); trust >= 0) o.trustServerCertificate = trust != 0;
    else o.trustServerCertificate = Truthy(Env("ZV_ODBC_TRUST_SERVER_CERTIFICATE"));
    const std::u16string ca = Trim(Env("ZV_ODBC_CA_FILE"));
    if (!ca.empty()) o.caFile = ca;
    return o;
}

std::u16string OdbcBraced(const std::u16string& value) {
    std::u16string out;
    out.reserve(value.size() + 2);
    out += u'{';
    for (char16_t c : value) {
        out += c;
        if (c == u'}') out += u'}';
    }
    out += u'}';
    return out;
}

std::u16string OdbcValueFor(const OdbcDriverChoice& driver, const std::u16string& value) {
    if (driver.doublesClosingBraces || value.find(u'}') == std::u16string::npos) return OdbcBraced(value);
    // FreeTDS 1.3: a password such as "Pa}ss" must reach the server as it
    // is, and {Pa}}ss} would give it "Pa}}ss".
    const bool startsLikeBraces = !value.empty() && (value.front() == u'{' || value.front() == u' ');
    if (value.find(u';') == std::u16string::npos && !startsLikeBraces) return value;
    if (value.find(u"};") != std::u16string::npos)
        Fail(u"This FreeTDS driver (older than 1.4) cannot be given a value that contains \"};\" (a password, "
             u"user or database name): use FreeTDS 1.4 or later, or Microsoft's ODBC driver.");
    return u"{" + value + u"}";
}

std::u16string TranslateConnectionString(const ProviderOpenRequest& request, const OdbcDriverChoice& driver,
                                         const OdbcTlsOptions& tls) {
    return TranslateForDriver(request, driver, tls).connectionString;
}

namespace {
// A value written into a configuration file line: no line breaks, no
// section brackets, no comment characters.
std::u16string ConfValue(const std::u16string& v, const char16_t* what) {
    for (char16_t c : v)
        if (c < 0x20 || c == u'[' || c == u']' || c == u';' || c == u'#' || c == u'=')
            Fail(Format(u"The %s \"%s\" contains characters that are not allowed there.", what, v));
    return v;
}
}  // namespace

OdbcConnectRecipe TranslateForDriver(const ProviderOpenRequest& request, const OdbcDriverChoice& driver,
                                     const OdbcTlsOptions& tls) {
    OdbcConnectRecipe recipe;
    const auto entries = ParseConnectionString(request.connectionString);
    std::u16string v;

    if (FindConnectionStringValue(entries, u"Provider", v)) {
        const std::u16string p = ToLower(Trim(v));
        if (!(p.rfind(u"sqloledb", 0) == 0 || p.rfind(u"msoledbsql", 0) == 0 || p.rfind(u"sqlncli", 0) == 0))
            Fail(Format(u"The provider \"%s\" is not supported; this library connects to SQL Server only.", v));
    }

    // Network library: TCP/IP only.
    if (FindConnectionStringValue(entries, u"Network Library", v) || FindConnectionStringValue(entries, u"Network", v) ||
        FindConnectionStringValue(entries, u"Net", v)) {
        const std::u16string lib = ToLower(Trim(v));
        if (!lib.empty() && lib != u"dbmssocn" && lib != u"tcp" && lib != u"tcpip") {
            std::u16string what = lib == u"dbnmpntw"   ? u"named pipes (dbnmpntw)"
                                  : lib == u"dbmsspxn" ? u"SPX/IPX (dbmsspxn)"
                                  : lib == u"dbmslpcn" ? u"shared memory (dbmslpcn)"
                                                       : u"\"" + v + u"\"";
            Fail(Format(u"The network library %s is not available on this system; use TCP/IP (dbmssocn).", what));
        }
    }

    // Server and port.
    std::u16string dataSource;
    if (!FindConnectionStringValue(entries, u"Data Source", dataSource) &&
        !FindConnectionStringValue(entries, u"Server", dataSource) &&
        !FindConnectionStringValue(entries, u"Address", dataSource))
        Fail(u"The connection string names no server (Data Source).");
    dataSource = Trim(dataSource);
    if (ToLower(dataSource).rfind(u"tcp:", 0) == 0) dataSource = Trim(dataSource.substr(4));
    if (ToLower(dataSource).rfind(u"np:", 0) == 0)
        Fail(u"The network library named pipes is not available on this system; use TCP/IP (dbmssocn).");
    if (dataSource.empty()) Fail(u"The connection string names no server (Data Source).");
    std::u16string host = dataSource, port;
    if (auto comma = dataSource.rfind(u','); comma != std::u16string::npos) {
        host = Trim(dataSource.substr(0, comma));
        port = Trim(dataSource.substr(comma + 1));
        for (char16_t c : port)
            if (c < u'0' || c > u'9') Fail(Format(u"The port \"%s\" of the Data Source is not a number.", port));
        if (port.empty() || port.size() > 5 || std::stoi(ToUtf8(port)) > 65535 || std::stoi(ToUtf8(port)) == 0)
            Fail(Format(u"The port \"%s\" of the Data Source is not a valid port.", port));
    }
    if (host.empty()) Fail(u"The connection string names no server (Data Source).");

    std::u16string database;
    if (!FindConnectionStringValue(entries, u"Initial Catalog", database))
        FindConnectionStringValue(entries, u"Database", database);
    if (!request.initialCatalog.empty()) database = request.initialCatalog;
    database = Trim(database);

    std::u16string user, password;
    if (!FindConnectionStringValue(entries, u"User ID", user)) FindConnectionStringValue(entries, u"UID", user);
    if (!FindConnectionStringValue(entries, u"Password", password)) FindConnectionStringValue(entries, u"PWD", password);
    if (!request.user.empty()) user = request.user;
    if (!request.password.empty()) password = request.password;

    bool encrypt = false;
    if (FindConnectionStringValue(entries, u"Encrypt", v)) encrypt = Truthy(v) || ToLower(Trim(v)) == u"mandatory" || ToLower(Trim(v)) == u"strict";
    if (FindConnectionStringValue(entries, u"Use Encryption for Data", v)) encrypt = encrypt || Truthy(v);
    bool trust = tls.trustServerCertificate;
    if (FindConnectionStringValue(entries, u"TrustServerCertificate", v) ||
        FindConnectionStringValue(entries, u"Trust Server Certificate", v))
        trust = Truthy(v);
    bool integrated = false;
    if (FindConnectionStringValue(entries, u"Trusted_Connection", v)) integrated = Truthy(v) || ToLower(Trim(v)) == u"sspi";
    if (FindConnectionStringValue(entries, u"Integrated Security", v)) integrated = integrated || Truthy(v) || ToLower(Trim(v)) == u"sspi";

    // "#" would start a comment in the FreeTDS configuration the host is
    // written into.
    for (char16_t c : host)
        if (c < 0x20 || c == u'{' || c == u'}' || c == u';' || c == u'=' || c == u'[' || c == u']' || c == u'#')
            Fail(Format(u"The server name \"%s\" contains characters that are not allowed in a host name.", host));

    std::u16string out = u"DRIVER=" + OdbcBraced(driver.driver) + u";";
    if (driver.microsoft) {
        out += u"Server=" + OdbcBraced(u"tcp:" + host + (port.empty() ? u"" : u"," + port)) + u";";
        if (!database.empty()) out += u"Database=" + OdbcBraced(database) + u";";
        if (integrated) out += u"Trusted_Connection=Yes;";
        else out += u"UID=" + OdbcBraced(user) + u";PWD=" + OdbcBraced(password) + u";";
        out += encrypt ? u"Encrypt=yes;" : u"Encrypt=no;";
        out += trust ? u"TrustServerCertificate=yes;" : u"TrustServerCertificate=no;";
        // Several active results on one connection, so that a forward-only
        // recordset that streams leaves the connection usable.
        out += u"MARS_Connection=yes;";
        out += u"APP={zvCoreMSSQLAzure};";
    } else {
        const bool checkCertificate = encrypt && !trust;
        if (checkCertificate) {
            // The certificate settings travel in a private configuration section.
            std::u16string conf = Format(u"[%s]\n\thost = %s\n", kFreeTdsSection, host);
            if (!port.empty()) conf += Format(u"\tport = %s\n", port);
            conf += u"\ttds version = 7.4\n\tencryption = require\n";
            conf += Format(u"\tca file = %s\n", ConfValue(tls.caFile.empty() ? u"system" : tls.caFile, u"CA file"));
            conf += u"\tcheck certificate hostname = yes\n";
            // UTF-16 rather than UCS-2 on the wire, so that characters outside
            // the Basic Multilingual Plane survive.
            conf += u"\tuse utf-16 = yes\n";
            recipe.freetdsConf = ToUtf8(conf);
            out += u"Servername=" + OdbcBraced(kFreeTdsSection) + u";";
        } else {
            out += u"Server=" + OdbcBraced(host) + u";";
            if (!port.empty()) out += u"Port=" + port + u";";
        }
        out += u"TDS_Version=7.4;ClientCharset=UTF-8;";
        if (!database.empty()) out += u"Database=" + OdbcValueFor(driver, database) + u";";
        if (integrated) out += u"Trusted_Connection=Yes;";
        else out += u"UID=" + OdbcValueFor(driver, user) + u";PWD=" + OdbcValueFor(driver, password) + u";";
        out += encrypt ? u"Encryption=require;" : u"Encryption=request;";
        out += u"APP={zvCoreMSSQLAzure};";
    }
    recipe.connectionString = std::move(out);
    return recipe;
}

}  // namespace zv

void ZVSetOdbcDriver(std::u16string driver) {
    std::lock_guard<std::mutex> lock(zv::SettingsLock());
    zv::DriverSettingSlot() = zv::Trim(driver);
}
std::u16string ZVGetOdbcDriver() { return zv::ResolveOdbcDriver().driver; }
void ZVSetOdbcTrustServerCertificate(int trust) {
    std::lock_guard<std::mutex> lock(zv::SettingsLock());
    zv::TrustSettingSlot() = trust < 0 ? -1 : (trust ? 1 : 0);
}
