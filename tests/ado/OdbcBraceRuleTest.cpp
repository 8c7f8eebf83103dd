// Values with "}" reach each ODBC driver whole: the driver's own reading of
// braced values decides how they are written.

#include <gtest/gtest.h>

#include "ado/ZVComError.h"
#include "ado/ZVOdbcConnectionString.h"
#include "frame/ZVString.h"

namespace {

zv::OdbcDriverChoice Driver(bool microsoft, bool doublesClosingBraces) {
    zv::OdbcDriverChoice c;
    c.driver = microsoft ? u"ODBC Driver 18 for SQL Server" : u"/usr/lib/libtdsodbc.so";
    c.microsoft = microsoft;
    c.doublesClosingBraces = doublesClosingBraces;
    return c;
}

TEST(OdbcBraceRule, EachDriverGetsTheFormItReadsBackWhole) {
    const auto microsoft = Driver(true, true);
    const auto freeTds14 = Driver(false, true);
    const auto freeTds13 = Driver(false, false);
    struct Case {
        const char* what;
        std::u16string value;
        std::u16string microsoftForm, freeTds14Form, freeTds13Form;
    } cases[] = {
        {"plain", u"Secret9", u"{Secret9}", u"{Secret9}", u"{Secret9}"},
        {"semicolon and quote", u"a;b'c", u"{a;b'c}", u"{a;b'c}", u"{a;b'c}"},
        // FreeTDS 1.3 keeps {Pa}}ss} verbatim, so the brace goes unbraced.
        {"closing brace", u"Pa}ss", u"{Pa}}ss}", u"{Pa}}ss}", u"Pa}ss"},
        // With a ";" it must be braced: verbatim up to the first "};".
        {"brace and semicolon", u"Pa}s;s", u"{Pa}}s;s}", u"{Pa}}s;s}", u"{Pa}s;s}"},
        // A leading brace unbraced would be read as the start of braces.
        {"leading brace", u"{x}y", u"{{x}}y}", u"{{x}}y}", u"{{x}y}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zv::OdbcValueFor(microsoft, c.value), c.microsoftForm);
        EXPECT_EQ(zv::OdbcValueFor(freeTds14, c.value), c.freeTds14Form);
        EXPECT_EQ(zv::OdbcValueFor(freeTds13, c.value), c.freeTds13Form);
    }
    // The one value FreeTDS 1.3 cannot take is refused, never cut short.
    EXPECT_THROW(zv::OdbcValueFor(freeTds13, u"Pa};ss"), CZVComError);
    EXPECT_EQ(zv::OdbcValueFor(freeTds14, u"Pa};ss"), u"{Pa}};ss}");
}

TEST(OdbcBraceRule, OdbcFreeTdsVersionIsReadFromTheInstalledLibrary) {
    const zv::OdbcDriverChoice installed = zv::ResolveOdbcDriver();
    if (installed.microsoft || installed.driver.find(u'/') == std::u16string::npos)
        GTEST_SKIP() << "FreeTDS's library is not installed at a known path";
    const auto [major, minor] = zv::FreeTdsLibraryVersion(zv::ToUtf8(installed.driver));
    ASSERT_GE(major, 1) << "no version found in " << zv::ToUtf8(installed.driver);
    EXPECT_EQ(installed.doublesClosingBraces, major > 1 || minor >= 4);
    EXPECT_EQ(zv::FreeTdsLibraryVersion("/nonexistent/libtdsodbc.so"), std::make_pair(0, 0));
}

}  // namespace
