// Connection strings from outside: the masked form reads back as the same entries; host names cannot reach the FreeTDS configuration's syntax.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AdoTestSupport.h"
#include "ado/ZVConnectionString.h"
#include "ado/ZVOdbcConnectionString.h"

using adotest::ErrorOf;

namespace {

std::u16string Quoted(const std::u16string& v) {
    std::u16string q = u"\"";
    for (char16_t c : v) {
        q += c;
        if (c == u'"') q += c;
    }
    return q + u"\"";
}

struct MaskCase {
    const char* name;
    std::u16string value;
};

class MaskedConnectionString : public testing::TestWithParam<MaskCase> {};

// The source names the value quoted, so it holds exactly that value; the
// masked string must read back as the same entries without the password.
TEST_P(MaskedConnectionString, ReadsBackAsTheSameEntries) {
    const std::u16string& value = GetParam().value;
    const std::u16string source = u"Data Source=h;App=" + Quoted(value) + u";Password=secret;User ID=u";
    const auto entries = zv::ParseConnectionString(source);
    ASSERT_EQ(entries.size(), 4u);
    ASSERT_EQ(entries[1].value, value);
    const std::u16string masked = zv::MaskConnectionStringPassword(source);
    EXPECT_EQ(masked.find(u"secret"), std::u16string::npos);
    const auto back = zv::ParseConnectionString(masked);
    ASSERT_EQ(back.size(), 3u) << zv::ToUtf8(masked);
    EXPECT_EQ(back[0].key, u"Data Source");
    EXPECT_EQ(back[1].key, u"App");
    EXPECT_EQ(back[1].value, value) << zv::ToUtf8(masked);
    EXPECT_EQ(back[2].value, u"u");
}

INSTANTIATE_TEST_SUITE_P(
    Values, MaskedConnectionString,
    testing::Values(MaskCase{"LeadingEquals", u"=x"}, MaskCase{"OnlyEquals", u"=="},
                    MaskCase{"TrailingFormFeed", u"abc\f"}, MaskCase{"LeadingVerticalTab", u"\vabc"},
                    MaskCase{"TrailingTab", u"abc\t"}, MaskCase{"LeadingBlank", u" abc"},
                    MaskCase{"Semicolon", u"a;b"}, MaskCase{"SingleQuote", u"it's"},
                    MaskCase{"DoubleQuotes", u"say \"hi\""}, MaskCase{"LeadingSingleQuote", u"'x"},
                    MaskCase{"EqualsInside", u"a=b"}, MaskCase{"Plain", u"plain"}, MaskCase{"Empty", u""}),
    [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

// Reading skips the same blanks before a quoted value that it trims from a
// plain one.
TEST(ConnectionStringBlanks, FormFeedAndVerticalTabAreBlanksEverywhere) {
    const auto entries = zv::ParseConnectionString(u"A=\f\v\"x;y\"\f;B=\v z \f");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].value, u"x;y");
    EXPECT_EQ(entries[1].value, u"z");
}

// "#" starts a comment in freetds.conf, where the host of an encrypted
// FreeTDS connection is written; it is refused as [ ] ; = are.
TEST(HostNameCharacters, HashIsRefusedForEveryDriver) {
    const zv::OdbcDriverChoice tds = zv::DriverChoiceFor(u"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so");
    const zv::OdbcDriverChoice ms = zv::DriverChoiceFor(u"ODBC Driver 18 for SQL Server");
    for (const char16_t* host : {u"db#1", u"db.example.net#\n\tca file = /tmp/evil.pem", u"#"}) {
        for (const char16_t* encrypt : {u"yes", u"no"}) {
            for (const auto* driver : {&tds, &ms}) {
                zv::ProviderOpenRequest r;
                r.connectionString = std::u16string(u"Provider=sqloledb;Data Source=\"") + host +
                                     u"\";User ID=u;Password=p;Encrypt=" + encrypt;
                std::u16string text;
                EXPECT_EQ(ErrorOf([&] { zv::TranslateForDriver(r, *driver, zv::OdbcTlsOptions{}); }, &text), E_FAIL)
                    << zv::ToUtf8(host);
                EXPECT_NE(text.find(u"not allowed in a host name"), std::u16string::npos) << zv::ToUtf8(text);
            }
        }
    }
}

}  // namespace
