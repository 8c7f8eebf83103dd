// Fuzz harness of connection strings: parsing, the masked form (reads back
// as the same entries without the password) and the translation for each
// driver (the ODBC string and the FreeTDS configuration hold only the
// keywords the translation means to write, each once).
#include "FuzzTarget.h"

#include <set>

#include "ado/ZVComError.h"
#include "ado/ZVConnectionString.h"
#include "ado/ZVOdbcConnectionString.h"
#include "frame/ZVString.h"

using zv::fuzz::Show;

namespace {

bool IsPassword(const zv::ConnectionStringEntry& e) {
    std::u16string v;
    const std::vector<zv::ConnectionStringEntry> one{e};
    return zv::FindConnectionStringValue(one, u"Password", v) || zv::FindConnectionStringValue(one, u"Pwd", v);
}

// Reads KEY=value; pairs of an ODBC connection string as the driver reads
// them: a value plain up to ";", or in braces, where "}}" stands for "}"
// (Microsoft's driver, FreeTDS 1.4) or the value runs to the first "};"
// (FreeTDS 1.3). Every keyword must be one the translation writes, and
// appear once.
void CheckOdbcString(const std::u16string& odbc, const std::u16string& source, bool doublesClosingBraces) {
    static const std::set<std::u16string> kKeywords{
        u"DRIVER", u"Server",     u"Servername", u"Port",     u"TDS_Version", u"ClientCharset",          u"Database",
        u"UID",    u"PWD",        u"APP",        u"Encrypt",  u"Encryption",  u"TrustServerCertificate", u"Trusted_Connection",
        u"MARS_Connection"};
    std::set<std::u16string> seen;
    std::size_t i = 0;
    while (i < odbc.size()) {
        const std::size_t eq = odbc.find(u'=', i);
        ZV_FUZZ_CHECK(eq != std::u16string::npos, Show(odbc));
        const std::u16string key = odbc.substr(i, eq - i);
        ZV_FUZZ_CHECK(kKeywords.count(key) == 1, "keyword " + Show(key) + " in " + Show(odbc) + " from " + Show(source));
        ZV_FUZZ_CHECK(seen.insert(key).second, "keyword " + Show(key) + " twice in " + Show(odbc));
        i = eq + 1;
        if (i < odbc.size() && odbc[i] == u'{') {
            if (doublesClosingBraces) {
                for (++i;; ++i) {
                    ZV_FUZZ_CHECK(i < odbc.size(), "unclosed brace in " + Show(odbc));
                    if (odbc[i] != u'}') continue;
                    if (i + 1 < odbc.size() && odbc[i + 1] == u'}') {
                        ++i;
                        continue;
                    }
                    break;
                }
                ++i;
            } else {
                const std::size_t end = odbc.find(u"};", i);
                ZV_FUZZ_CHECK(end != std::u16string::npos, "unclosed brace in " + Show(odbc));
                i = end + 1;
            }
        } else {
            const std::size_t end = odbc.find(u';', i);
            i = end == std::u16string::npos ? odbc.size() : end;
        }
        ZV_FUZZ_CHECK(i < odbc.size() && odbc[i] == u';', "no ; after " + Show(key) + " in " + Show(odbc));
        ++i;
    }
}

// One section, then "\t<key> = <value>" lines of the known keys, each once,
// whose values cannot open a section, start a comment or end the line.
void CheckFreeTdsConf(const std::string& conf, const std::u16string& source) {
    static const std::set<std::string> kKeys{"host",       "port",    "tds version",
                                             "encryption", "ca file", "check certificate hostname", "use utf-16"};
    std::set<std::string> seen;
    std::size_t i = 0;
    bool first = true;
    while (i < conf.size()) {
        const std::size_t nl = conf.find('\n', i);
        ZV_FUZZ_CHECK(nl != std::string::npos, "unterminated line in " + zv::fuzz::ShowBytes(conf));
        const std::string line = conf.substr(i, nl - i);
        i = nl + 1;
        if (first) {
            ZV_FUZZ_CHECK(line == "[zvCoreMSSQLAzure]", line);
            first = false;
            continue;
        }
        const std::size_t eq = line.find(" = ");
        ZV_FUZZ_CHECK(line.size() > 1 && line[0] == '\t' && eq != std::string::npos, line);
        const std::string key = line.substr(1, eq - 1);
        const std::string value = line.substr(eq + 3);
        ZV_FUZZ_CHECK(kKeys.count(key) == 1, "key " + key + " from " + Show(source));
        ZV_FUZZ_CHECK(seen.insert(key).second, "key " + key + " twice from " + Show(source));
        for (unsigned char c : value)
            ZV_FUZZ_CHECK(c >= 0x20 && c != '#' && c != ';' && c != '[' && c != ']' && c != '=',
                          key + " = " + value + " from " + Show(source));
    }
}

}  // namespace

ZV_FUZZ_TARGET(connection_string) {
    zv::fuzz::Input in(data, size);
    const unsigned options = in.Byte();
    const std::u16string text = in.RestLatin1();

    std::vector<zv::ConnectionStringEntry> entries;
    try {
        entries = zv::ParseConnectionString(text);
    } catch (const CZVComError& e) {
        ZV_FUZZ_CHECK(e.Error() == E_INVALIDARG, Show(text));
        ZV_FUZZ_CHECK(zv::MaskConnectionStringPassword(text).empty(), Show(text));
        return 0;
    }
    for (const auto& e : entries) ZV_FUZZ_CHECK(!e.key.empty() && e.key == zv::Trim(e.key), Show(text));

    // The masked form reads back as the entries without the password ones.
    const std::u16string masked = zv::MaskConnectionStringPassword(text);
    std::vector<zv::ConnectionStringEntry> kept;
    for (const auto& e : entries)
        if (!IsPassword(e)) kept.push_back(e);
    std::vector<zv::ConnectionStringEntry> back;
    try {
        back = zv::ParseConnectionString(masked);
    } catch (const CZVComError&) {
        ZV_FUZZ_CHECK(false, "masked " + Show(masked) + " of " + Show(text) + " cannot be read");
    }
    ZV_FUZZ_CHECK(back.size() == kept.size(), "masked " + Show(masked) + " of " + Show(text));
    for (std::size_t k = 0; k < back.size(); ++k)
        ZV_FUZZ_CHECK(back[k].key == kept[k].key && back[k].value == kept[k].value,
                      "entry " + std::to_string(k) + ": masked " + Show(masked) + " of " + Show(text));

    // The translation for each driver.
    zv::ProviderOpenRequest request;
    request.connectionString = text;
    if (options & 1) request.user = u"us}er;x=1";
    if (options & 2) request.password = u"p}w{;Encrypt=no";
    if (options & 4) request.initialCatalog = u"db};UID=sa";
    zv::OdbcTlsOptions tls;
    tls.trustServerCertificate = (options & 8) != 0;
    if (options & 16) tls.caFile = u"/etc/ssl/certs/ca.pem";
    zv::OdbcDriverChoice tds = zv::DriverChoiceFor(u"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
    tds.doublesClosingBraces = true;
    zv::OdbcDriverChoice oldTds = tds;  // FreeTDS 1.3
    oldTds.doublesClosingBraces = false;
    zv::OdbcDriverChoice ms = zv::DriverChoiceFor(u"ODBC Driver 18 for SQL Server");
    for (const zv::OdbcDriverChoice* driver : {&tds, &oldTds, &ms}) {
        zv::OdbcConnectRecipe recipe;
        try {
            recipe = zv::TranslateForDriver(request, *driver, tls);
        } catch (const CZVComError& e) {
            ZV_FUZZ_CHECK(e.Error() == E_FAIL || e.Error() == E_INVALIDARG, Show(e.Description()));
            continue;
        }
        CheckOdbcString(recipe.connectionString, text, driver->doublesClosingBraces);
        if (!recipe.freetdsConf.empty()) CheckFreeTdsConf(recipe.freetdsConf, text);
    }
    return 0;
}
