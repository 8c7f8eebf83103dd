#pragma once

// The ODBC provider: the default provider of the access layer, over
// unixODBC's wide-character API with FreeTDS's ODBC driver or Microsoft's
// ODBC Driver 18 for SQL Server. See docs/ODBC.md.
//
// Driver choice, first match wins:
//   1. ZVSetOdbcDriver(...) of the host (the library setting);
//   2. the environment variable ZV_ODBC_DRIVER;
//   3. FreeTDS's driver at its Debian path
//      (/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so and the usual other
//      library folders).
// A value that contains "/" is the path of a driver library; any other value
// is the name of a driver registered with unixODBC ("FreeTDS", "ODBC Driver
// 18 for SQL Server"). Whether a driver is Microsoft's or FreeTDS is told by
// its name or path ("msodbcsql" or "ODBC Driver" means Microsoft's).
//
// Server certificate: with encryption on, the certificate is checked against
// the system's CA store unless the connection string says
// "TrustServerCertificate=yes", ZVSetOdbcTrustServerCertificate(1) was
// called, or ZV_ODBC_TRUST_SERVER_CERTIFICATE=1 is set. FreeTDS checks
// against the CA file ZV_ODBC_CA_FILE when set, else the system's store.

#include <memory>
#include <string>

#include "ado/ZVProvider.h"
#include "frame/ZVExport.h"

// The library setting of the ODBC driver: a path or a registered name; an
// empty text goes back to the environment variable or the default.
ZV_EXPORT void ZVSetOdbcDriver(std::u16string driver);
ZV_EXPORT std::u16string ZVGetOdbcDriver();
// 1: trust the server's certificate without checking it (not recommended);
// 0: check it (the default); -1: as the environment says.
ZV_EXPORT void ZVSetOdbcTrustServerCertificate(int trust);

namespace zv {

class OdbcProvider : public Provider {
public:
    std::unique_ptr<ProviderSession> Open(const ProviderOpenRequest& request) override;
};

ZV_EXPORT std::shared_ptr<Provider> CreateOdbcProvider();

// Sets FREETDSCONF once, for the life of the process, to the library's
// private FreeTDS configuration file (the configuration FreeTDS would have
// read, plus one section per encrypted server the library connects to).
// ZVMSSQLAzureInit calls it, before the host starts threads that read the
// environment; the first FreeTDS connect calls it too when the host did not
// call ZVMSSQLAzureInit. A host that sets FREETDSCONF itself does so before
// either: its file is read into the private one. False when the file could
// not be written (the first FreeTDS connect then reports it).
ZV_EXPORT bool InstallFreeTdsConfiguration() noexcept;

}  // namespace zv
