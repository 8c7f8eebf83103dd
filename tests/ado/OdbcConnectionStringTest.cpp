/*
 * Checks how ADO-style connection strings become ODBC connection strings for FreeTDS and
 * Microsoft's driver, without opening a connection. The tests wrap a string in a request,
 * translate it for one of the driver choices built at start-up, and compare the resulting string,
 * the FreeTDS configuration text or the error. Translation takes its driver and TLS options as
 * arguments, so those tests don't depend on process settings. The driver-choice test does go
 * through process-wide setters and reads their effect back through the resolve functions.
 */
#include <gtest/gtest.h>

#include "AdoTestSupport.h"
#include "ado/ZVOdbcConnectionString.h"

using adotest::ErrorOf;

namespace {

zv::ProviderOpenRequest Request(std::u16string cs, std::u16string user = u"", std::u16string password = u"") {
    zv::ProviderOpenRequest r;
    r.connectionString = std::move(cs);
    r.user = std::move(user);
    r.password = std::move(password);
    return r;
}

// FreeTDS as of 1.4, which reads "}}" in braces as "}", and 1.3, which keeps
// braced text verbatim up to "};" (the installed library decides in use).
zv::OdbcDriverChoice FreeTds(bool doublesClosingBraces) {
    // The choice is derived from the path and then its brace rule is overridden, so both rules are
    // tested whichever library is installed.
    zv::OdbcDriverChoice c = zv::DriverChoiceFor(u"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
    c.doublesClosingBraces = doublesClosingBraces;
    return c;
}
// kTds and kTds13 differ only in the brace rule, so a different result for the same input comes
// from that rule alone.
const zv::OdbcDriverChoice kTds = FreeTds(true);
const zv::OdbcDriverChoice kTds13 = FreeTds(false);
const zv::OdbcDriverChoice kMs = zv::DriverChoiceFor(u"ODBC Driver 18 for SQL Server");

TEST(OdbcConnectionString, Translation) {
    // The odbc text is compared whole, so keyword order counts too. With trust on, "h,1500"
    // becomes Server={h};Port=1500. The encrypted first case without trust names only a
    // Servername, because its host and port go into the configuration section that the next test
    // checks.
    struct Case {
        const char16_t* sqloledb;
        const zv::OdbcDriverChoice* driver;
        bool trust;
        const char16_t* odbc;
    } cases[] = {
        // The encrypted default form with port and TCP.
        {u"Provider=sqloledb; Data Source= db.example.net,1433; Database=master; User ID= sa; Password= s3cret "
         u";Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;",
         &kTds, false,
         u"DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Servername={zvCoreMSSQLAzure};TDS_Version=7.4;"
         u"ClientCharset=UTF-8;Database={master};UID={sa};PWD={s3cret};Encryption=require;APP={zvCoreMSSQLAzure};"},
        // A catalog, no encryption, a host without port.
        {u"Provider=sqloledb; Data Source= host; Initial Catalog = sales; User ID= u; Password= p ;Trusted_Connection=No",
         &kTds, false,
         u"DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Server={host};TDS_Version=7.4;ClientCharset=UTF-8;"
         u"Database={sales};UID={u};PWD={p};Encryption=request;APP={zvCoreMSSQLAzure};"},
        // Trusting the certificate drops the CA check.
        {u"Provider=sqloledb; Data Source= h,1500; Database=master; User ID= u; Password= p ;Encrypt=yes", &kTds, true,
         u"DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Server={h};Port=1500;TDS_Version=7.4;"
         u"ClientCharset=UTF-8;Database={master};UID={u};PWD={p};Encryption=require;APP={zvCoreMSSQLAzure};"},
        // Microsoft's driver.
        {u"Provider=sqloledb; Data Source= h,1433; Database=master; User ID= u; Password= p ;Encrypt=yes;Network Library=dbmssocn;",
         &kMs, false,
         u"DRIVER={ODBC Driver 18 for SQL Server};Server={tcp:h,1433};Database={master};UID={u};PWD={p};"
         u"Encrypt=yes;TrustServerCertificate=no;MARS_Connection=yes;APP={zvCoreMSSQLAzure};"},
        {u"Data Source=h;User ID=u;Password=p;TrustServerCertificate=yes", &kMs, false,
         u"DRIVER={ODBC Driver 18 for SQL Server};Server={tcp:h};UID={u};PWD={p};Encrypt=no;"
         u"TrustServerCertificate=yes;MARS_Connection=yes;APP={zvCoreMSSQLAzure};"},
        // Characters that would end a value or add keywords stay inside braces.
        {u"Data Source=h;User ID=\"a;b\";Password=\"p}w;Encrypt=no;{x\"", &kTds, false,
         u"DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Server={h};TDS_Version=7.4;ClientCharset=UTF-8;"
         u"UID={a;b};PWD={p}}w;Encrypt=no;{x};Encryption=request;APP={zvCoreMSSQLAzure};"},
        {u"Data Source=h;User ID=\"a;b\";Password=\"p}w;Encrypt=no;{x\"", &kTds13, false,
         u"DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};Server={h};TDS_Version=7.4;ClientCharset=UTF-8;"
         u"UID={a;b};PWD={p}w;Encrypt=no;{x};Encryption=request;APP={zvCoreMSSQLAzure};"},
    };
    for (const auto& c : cases) {
        zv::OdbcTlsOptions tls;
        // The option is not the only way to trust a certificate: the fifth case leaves it false
        // and gets TrustServerCertificate=yes from its connection string.
        tls.trustServerCertificate = c.trust;
        EXPECT_EQ(zv::TranslateConnectionString(Request(c.sqloledb), *c.driver, tls), c.odbc) << zv::ToUtf8(c.sqloledb);
    }
}

TEST(OdbcConnectionString, FreeTdsChecksTheCertificateThroughAPrivateSection) {
    zv::OdbcTlsOptions tls;
    auto recipe = zv::TranslateForDriver(Request(u"Data Source= db.example.net,1433; User ID=u; Password=s3cretPW; Encrypt=yes"),
                                         kTds, tls);
    // The section name equals the Servername in the translated string, which is how the driver
    // gets from the one to the other. With no CA file given, the entry reads "system".
    EXPECT_EQ(recipe.freetdsConf,
              "[zvCoreMSSQLAzure]\n\thost = db.example.net\n\tport = 1433\n\ttds version = 7.4\n\tencryption = require\n"
              "\tca file = system\n\tcheck certificate hostname = yes\n\tuse utf-16 = yes\n");
    EXPECT_EQ(recipe.freetdsConf.find("s3cretPW"), std::string::npos);  // no password in the file
    tls.caFile = u"/etc/my-ca.pem";
    recipe = zv::TranslateForDriver(Request(u"Data Source=h;Encrypt=yes"), kTds, tls);
    EXPECT_NE(recipe.freetdsConf.find("\tca file = /etc/my-ca.pem\n"), std::string::npos);
    // A line break in the path would end the "ca file" line and open a section of its own, so the
    // translation fails instead of writing it.
    tls.caFile = u"/x\n[other]";
    EXPECT_EQ(ErrorOf([&] { zv::TranslateForDriver(Request(u"Data Source=h;Encrypt=yes"), kTds, tls); }), E_FAIL);
    // Trusted, unencrypted or Microsoft: no file.
    tls = {};
    // The options were reset first, so the CA path with the line break is gone and trust alone
    // decides that no configuration is written.
    tls.trustServerCertificate = true;
    EXPECT_TRUE(zv::TranslateForDriver(Request(u"Data Source=h;Encrypt=yes"), kTds, tls).freetdsConf.empty());
    EXPECT_TRUE(zv::TranslateForDriver(Request(u"Data Source=h"), kTds, {}).freetdsConf.empty());
    EXPECT_TRUE(zv::TranslateForDriver(Request(u"Data Source=h;Encrypt=yes"), kMs, {}).freetdsConf.empty());
    // The host is written into the section as well, so a line break in it is refused in the same
    // way as one in the CA path.
    EXPECT_EQ(ErrorOf([&] { zv::TranslateForDriver(Request(u"Data Source=\"h\n[x]\";Encrypt=yes"), kTds, {}); }), E_FAIL);
}

TEST(OdbcConnectionString, ArgumentsAndInitialCatalogTakePrecedence) {
    // The string and the arguments disagree on purpose: user and password arguments must win over
    // User ID and Password, and initialCatalog over Database.
    auto r = Request(u"Data Source=h;Database=master;User ID=old;Password=old", u"new", u"pw");
    r.initialCatalog = u"sales";
    const std::u16string s = zv::TranslateConnectionString(r, kTds, {});
    EXPECT_NE(s.find(u"UID={new};PWD={pw};"), std::u16string::npos) << zv::ToUtf8(s);
    EXPECT_NE(s.find(u"Database={sales};"), std::u16string::npos);
    // One search covers both the old user and the old password, so neither may remain anywhere in
    // the output.
    EXPECT_EQ(s.find(u"old"), std::u16string::npos);
}

TEST(OdbcConnectionString, Refusals) {
    // The words are a fragment of the expected message, which tells apart refusals that share
    // E_FAIL. "14x3" fails as a number, while 70000 is a number but lies above the highest port,
    // 65535.
    struct Case {
        const char16_t* cs;
        const char16_t* words;
    } cases[] = {
        {u"Data Source=h;Network Library=dbnmpntw;", u"named pipes"},
        {u"Data Source=h;Network Library=dbmsspxn;", u"SPX"},
        {u"Data Source=h;Network Library=dbmslpcn;", u"shared memory"},
        {u"Data Source=np:\\\\h\\pipe\\sql\\query", u"named pipes"},
        {u"Database=master;User ID=u", u"no server"},
        {u"Data Source= ;User ID=u", u"no server"},
        {u"Data Source=h,14x3", u"not a number"},
        {u"Data Source=h,70000", u"not a valid port"},
        {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=h", u"not supported"},
    };
    for (const auto& c : cases) {
        std::u16string text;
        EXPECT_EQ(ErrorOf([&] { zv::TranslateConnectionString(Request(c.cs), kTds, {}); }, &text), E_FAIL) << zv::ToUtf8(c.cs);
        EXPECT_NE(text.find(c.words), std::u16string::npos) << zv::ToUtf8(text);
    }
}

TEST(OdbcConnectionString, DriverChoice) {
    EXPECT_TRUE(zv::DriverChoiceFor(u"ODBC Driver 18 for SQL Server").microsoft);
    EXPECT_TRUE(zv::DriverChoiceFor(u"/opt/microsoft/msodbcsql18/lib64/libmsodbcsql-18.3.so.1.1").microsoft);
    EXPECT_FALSE(zv::DriverChoiceFor(u"FreeTDS").microsoft);
    // The setter works process-wide: the resolve call below takes no argument and still sees the
    // driver named here.
    ZVSetOdbcDriver(u"ODBC Driver 18 for SQL Server");
    EXPECT_EQ(ZVGetOdbcDriver(), u"ODBC Driver 18 for SQL Server");
    EXPECT_TRUE(zv::ResolveOdbcDriver().microsoft);
    ZVSetOdbcDriver(u"");
    // ZV_ODBC_DRIVER may name Microsoft's driver, so the default is checked only when the variable
    // is unset.
    if (!std::getenv("ZV_ODBC_DRIVER")) {
        EXPECT_FALSE(zv::ResolveOdbcDriver().microsoft);
    }
    ZVSetOdbcTrustServerCertificate(1);
    EXPECT_TRUE(zv::ResolveOdbcTlsOptions().trustServerCertificate);
    ZVSetOdbcTrustServerCertificate(0);
    EXPECT_FALSE(zv::ResolveOdbcTlsOptions().trustServerCertificate);
    ZVSetOdbcTrustServerCertificate(-1);
}

}  // namespace
