#pragma once

// Translation of the sqloledb connection string into the keywords of the
// chosen ODBC driver (FreeTDS or Microsoft's ODBC Driver 18).

#include <string>
#include <utility>

#include "ado/ZVProvider.h"
#include "frame/ZVExport.h"

namespace zv {

struct OdbcDriverChoice {
    std::u16string driver;  // a library path or a registered driver name
    bool microsoft = false; // Microsoft's driver, else FreeTDS
    // How the driver reads a "}" inside a braced value. Microsoft's driver
    // and FreeTDS from 1.4 read "}}" as one "}"; FreeTDS 1.3 and older keep
    // the text verbatim up to the first "};" (so {a}}b} gives "a}}b").
    bool doublesClosingBraces = true;
};

// The version FreeTDS's library at `path` carries ("freetds v1.3.17" gives
// {1, 3}); {0, 0} when it cannot be read.
ZV_EXPORT std::pair<int, int> FreeTdsLibraryVersion(const std::string& path);

// The driver to use: the library setting, else ZV_ODBC_DRIVER, else
// FreeTDS's library at the first of its usual paths that exists, else the
// registered name "FreeTDS".
ZV_EXPORT OdbcDriverChoice ResolveOdbcDriver();
ZV_EXPORT OdbcDriverChoice DriverChoiceFor(const std::u16string& driver);

struct OdbcTlsOptions {
    // Trust the server certificate without checking it.
    bool trustServerCertificate = false;
    // For FreeTDS: the CA file, or "system" for the system's store.
    std::u16string caFile = u"system";
};

// The TLS options from the library setting and the environment
// (ZV_ODBC_TRUST_SERVER_CERTIFICATE, ZV_ODBC_CA_FILE).
ZV_EXPORT OdbcTlsOptions ResolveOdbcTlsOptions();

// An ODBC keyword value in braces, "}" doubled, so that ; { } = cannot end
// the value or add keywords.
ZV_EXPORT std::u16string OdbcBraced(const std::u16string& value);

// A keyword value written the way `driver` reads it back whole: braced with
// "}" doubled where the driver reads "}}" as "}"; for FreeTDS 1.3 a value
// with "}" goes unbraced when it has no ";" (read up to the next ";") and
// braced verbatim otherwise. Throws CZVComError(E_FAIL) for the one value
// FreeTDS 1.3 cannot be given: one that contains "};".
ZV_EXPORT std::u16string OdbcValueFor(const OdbcDriverChoice& driver, const std::u16string& value);

// The ODBC connection string for a provider open request. Throws
// CZVComError(E_FAIL) for a network library that is not available here
// (named pipes, SPX, ...), a missing Data Source or a foreign provider name.
// The user and password of the request, when not empty, take the place of
// those in the string.
ZV_EXPORT std::u16string TranslateConnectionString(const ProviderOpenRequest& request, const OdbcDriverChoice& driver,
                                                   const OdbcTlsOptions& tls);

// FreeTDS takes its certificate settings ("ca file", "check certificate
// hostname") only from a freetds.conf section, not from the connection
// string. For an encrypted FreeTDS connection that checks the certificate
// the translation therefore also gives the text of a private configuration
// file whose section names the server; the connection string then refers to
// that section with Servername instead of Server and Port.
struct OdbcConnectRecipe {
    std::u16string connectionString;
    std::string freetdsConf;  // UTF-8; empty when not needed
};
ZV_EXPORT OdbcConnectRecipe TranslateForDriver(const ProviderOpenRequest& request, const OdbcDriverChoice& driver,
                                               const OdbcTlsOptions& tls);
inline constexpr const char16_t* kFreeTdsSection = u"zvCoreMSSQLAzure";

}  // namespace zv
