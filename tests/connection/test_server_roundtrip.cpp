// Server tests of what the connection layer promises on a live server:
// batches that fail late, a lost session, values of every awkward kind
// through parameters and the query cursor, names and passwords that need
// quoting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ado/ZVAdoCommand.h"
#include "ado/ZVAdoParameter.h"
#include "ado/ZVAdoParameters.h"
#include "ado/ZVAdoValue.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"

namespace {

class ServerRoundTrip : public ::testing::Test {
protected:
    void SetUp() override { ZVMSSQLAzureInit(u""); }
    void TearDown() override { ZVMSSQLAzureDestroy(); }
};

TEST_F(ServerRoundTrip, ABatchWhoseSecondStatementFailsRaisesThatError) {
    ZV_REQUIRE_SERVER(env);
    auto c = zvtest::Connect(env);
    const std::u16string missing = zvtest::UniqueName(u"zv_missing");
    try {
        c->RunSQL(u"SELECT 1; SELECT * FROM [dbo]." + zv::BracketName(missing));
        FAIL() << "the failing second statement must not pass for success";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_NE(e.GetErrString().find(zv::ToLower(missing)), std::u16string::npos) << zv::ToUtf8(e.GetErrString());
        if (!zvtest::StandInLacks(*c, "it reports every error as native error 33557097, SQLSTATE 42000")) {
            EXPECT_TRUE(e.HasNativeError(208)) << zv::ToUtf8(e.GetErrString());  // invalid object name
            EXPECT_TRUE(e.HasSqlState(u"42S02")) << zv::ToUtf8(e.GetErrString());
        }
    }
    // Through the query cursor too: the first result must not hide the error.
    CZVMSSQLAzureRecordsetQuery q;
    EXPECT_THROW(q.Create(c.get(), u"SELECT 1 AS a; SELECT * FROM [dbo]." + zv::BracketName(missing), 0),
                 CZVMSSQLAzureException);
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT 42"), u"42") << "the session stays usable after the failure";
}

TEST_F(ServerRoundTrip, AKilledSessionArrivesAsAnExceptionNotAnEmptyResult) {
    ZV_REQUIRE_SERVER(env);
    auto victim = zvtest::Connect(env);
    auto admin = zvtest::Connect(env);
    const std::u16string spid = zvtest::Scalar(*victim, u"SELECT @@SPID");
    ASSERT_NE(spid, u"<null>");
    admin->RunSQL(u"KILL " + spid);
    try {
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(victim.get(), u"SELECT name FROM sys.tables", 0);
        FAIL() << "a statement on a killed session returned a result";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_FALSE(e.GetErrString().empty());
    }
    // Every later statement fails the same way instead of hanging or
    // answering from a dead session.
    EXPECT_THROW(victim->RunSQL(u"SELECT 1"), CZVMSSQLAzureException);
    EXPECT_EQ(zvtest::Scalar(*admin, u"SELECT 7"), u"7");
}

// One column of each awkward type, written through a typed parameter and
// read back through the query cursor as the library's text form.
struct ValueCase {
    const char* name;
    const char16_t* column;  // SQL type of the column
    DataTypeEnum parameterType;
    long size;
    ZVAdoValue value;
    std::u16string expected;  // the query cursor's text of the value read back
};

std::u16string Repeat(std::u16string_view piece, std::size_t times) {
    std::u16string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::vector<std::uint8_t> Bytes(std::size_t n) {
    std::vector<std::uint8_t> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>((i * 131u + 7u) & 0xFFu);
    return out;
}

ZVAdoValue Decimal(const char16_t* text) {
    ZVDecimal d;
    EXPECT_TRUE(ZVDecimal::Parse(text, d)) << zv::ToUtf8(text);
    return ZVAdoValue::FromDecimal(d);
}

TEST_F(ServerRoundTrip, ValuesOfEveryAwkwardKindComeBackUnchanged) {
    ZV_REQUIRE_SERVER(env);
    auto c = zvtest::Connect(env);
    // Four megabytes of text with characters outside the Basic Multilingual
    // Plane, and three of bytes: far beyond any bound buffer.
    const std::u16string nonBmp = u"G-clef \U0001D11E, emoji \U0001F600, Zoë and 'quotes'";
    const std::u16string bigText = Repeat(u"\U0001F600 Ж text ", 4 * 1024 * 1024 / 26);
    const std::vector<std::uint8_t> bigBytes = Bytes(3 * 1024 * 1024);
    // The stand-in keeps microseconds: datetime2(7) loses its seventh digit.
    const bool sevenDigits = !zvtest::StandInLacks(*c, "datetime2(7) keeps six fraction digits");
    std::vector<ValueCase> cases = {
        {"NonBmpText", u"nvarchar(100)", adVarWChar, 100, ZVAdoValue(nonBmp), nonBmp},
        {"MegabytesOfText", u"nvarchar(max)", adLongVarWChar, -1, ZVAdoValue(bigText), bigText},
        {"Decimal38_10", u"decimal(38,10)", adNumeric, 0, Decimal(u"-1234567890123456789012345678.0123456789"),
         u"-1234567890123456789012345678.0123456789"},
        // Money reads with six decimals, exactly (never through a double).
        {"Money", u"money", adCurrency, 0, ZVAdoValue::FromCurrency(-9223372036854775807LL),
         u"-922337203685477.580700"},
        {"Guid", u"uniqueidentifier", adGUID, 0, ZVAdoValue(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"),
         u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"},
        {"Datetime2Text", u"datetime2(7)", adVarWChar, 40, ZVAdoValue(u"2024-02-29 13:45:59.1234567"),
         sevenDigits ? u"2024-02-29 13:45:59.1234567" : u"2024-02-29 13:45:59.123457"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        zvtest::TableGuard table(*c, u"dbo", zvtest::UniqueName(u"zv_value"));
        ASSERT_EQ(c->RunSQL(u"CREATE TABLE " + table.Name() + u" (id int PRIMARY KEY, v " + k.column + u" NULL)"), 1);
        ZVAdoCommand insert;
        insert.SetActiveConnection(c->GetMSSQL());
        insert.SetCommandText(u"INSERT INTO " + table.Name() + u" (id, v) VALUES (?, ?)");
        insert.GetParameters().Append(insert.CreateParameter(u"id", adInteger, adParamInput, 0, ZVAdoValue(1)));
        ZVAdoParameter value = insert.CreateParameter(u"v", k.parameterType, adParamInput, k.size, k.value);
        insert.GetParameters().Append(value);
        insert.Execute(adExecuteNoRecords);
        // The same prepared statement again with a NULL of the same type.
        insert.GetParameters().GetItem(ZVAdoValue(0)).SetValue(ZVAdoValue(2));
        value.SetValue(ZVAdoValue::Null());
        insert.Execute(adExecuteNoRecords);

        CZVMSSQLAzureRecordsetQuery q;
        const bool wholeText = k.column == std::u16string(u"datetime2(7)");
        // datetime2 is compared as the server's own text (style 121), so the
        // seven fraction digits are seen whatever the cursor makes of them.
        q.Create(c.get(),
                 u"SELECT " + std::u16string(wholeText ? u"CONVERT(nvarchar(40), v, 121)" : u"v") + u" FROM " +
                     table.Name() + u" ORDER BY id",
                 0);
        ASSERT_EQ(q.GetRecordCount(), 2);
        CZVVariant* v = q.GetFieldValue(0);
        ASSERT_NE(v, nullptr);
        if (k.parameterType == adLongVarWChar) {
            EXPECT_EQ(v->GetStringValue().size(), k.expected.size());
        }
        EXPECT_TRUE(v->GetStringValue() == k.expected)
            << zv::ToUtf8(v->GetStringValue().substr(0, 80)) << " != " << zv::ToUtf8(k.expected.substr(0, 80));
        q.MoveNext();
        EXPECT_TRUE(q.GetFieldValue(0)->IsNull());
    }

    // Bytes are compared on the server: a hash of what arrived against a
    // hash of what was sent, and the length.
    zvtest::TableGuard blob(*c, u"dbo", zvtest::UniqueName(u"zv_blob"));
    ASSERT_EQ(c->RunSQL(u"CREATE TABLE " + blob.Name() + u" (id int PRIMARY KEY, v varbinary(max) NULL)"), 1);
    ZVAdoCommand insert;
    insert.SetActiveConnection(c->GetMSSQL());
    insert.SetCommandText(u"INSERT INTO " + blob.Name() + u" (id, v) VALUES (1, ?), (2, ?)");
    insert.GetParameters().Append(
        insert.CreateParameter(u"v", adLongVarBinary, adParamInput, -1, ZVAdoValue::FromBytes(bigBytes)));
    insert.GetParameters().Append(
        insert.CreateParameter(u"n", adLongVarBinary, adParamInput, -1, ZVAdoValue::Null()));
    insert.Execute(adExecuteNoRecords);
    EXPECT_EQ(zvtest::Scalar(*c, u"SELECT DATALENGTH(v) FROM " + blob.Name() + u" WHERE id = 1"),
              zv::Format(u"%d", static_cast<int>(bigBytes.size())))
        << "what the server stored";
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(c.get(), u"SELECT v FROM " + blob.Name() + u" ORDER BY id", 0);
    ASSERT_EQ(q.GetRecordCount(), 2);
    int length = 0;
    const unsigned char* read = q.GetFieldValue(0)->GetBinary(length);
    ASSERT_EQ(static_cast<std::size_t>(length), bigBytes.size());
    EXPECT_TRUE(std::equal(bigBytes.begin(), bigBytes.end(), read));
    q.MoveNext();
    EXPECT_TRUE(q.GetFieldValue(0)->IsNull());
}

// A login whose password and a database whose name need every kind of
// quoting, used end to end: create, log in, work, drop.
TEST_F(ServerRoundTrip, NamesAndPasswordsThatNeedQuotingWorkEndToEnd) {
    ZV_REQUIRE_SERVER(env);
    auto admin = zvtest::Connect(env);
    const std::u16string login = zvtest::UniqueName(u"zv_login");
    const std::u16string password = u"Pa'ss]w}o;rd {with} blanks 9";
    const bool bracketNames = !zvtest::StandInLacks(*admin, "]] inside a bracketed database name is not read as ]");
    // Not "};" in one piece: FreeTDS before 1.4 cannot be given that at all
    // (the library refuses it with a clear error, see OdbcBraceRule).
    const std::u16string database = zvtest::UniqueName(bracketNames ? u"zv db]'} ;x" : u"zv db'} ;x");
    try {
        admin->RunSQL(u"CREATE LOGIN " + zv::BracketName(login) + u" WITH PASSWORD = N'" + zv::EscapeLiteral(password) +
                      u"'");
    } catch (CZVMSSQLAzureException& e) {
        GTEST_SKIP() << "the test login may not create logins: " << zv::ToUtf8(e.GetErrString());
    }
    struct Cleanup {
        CZVMSSQLAzureDatabaseConnection& admin;
        std::u16string login, database;
        ~Cleanup() {
            for (const std::u16string& sql :
                 {u"IF DB_ID(N'" + zv::EscapeLiteral(database) + u"') IS NOT NULL DROP DATABASE " + zv::BracketName(database),
                  u"DROP LOGIN " + zv::BracketName(login)}) {
                try {
                    admin.RunSQL(sql);
                } catch (CZVException&) {
                }
            }
        }
    } cleanup{*admin, login, database};

    admin->NewDB(database);
    admin->RunSQL(u"ALTER SERVER ROLE sysadmin ADD MEMBER " + zv::BracketName(login));

    CZVMSSQLAzureDatabaseConnectionInfo s = zvtest::SettingsFor(env, zv::ToUtf8(database));
    s.SetUserName(login);
    s.SetUserPass(password);
    CZVMSSQLAzureDatabaseConnection c;
    c.Create(&s);
    EXPECT_TRUE(zv::EqualsNoCase(zvtest::Scalar(c, u"SELECT DB_NAME()"), database));
    EXPECT_TRUE(zv::EqualsNoCase(zvtest::Scalar(c, u"SELECT SUSER_SNAME()"), login));
    EXPECT_EQ(c.GetConnectionString().find(password), std::u16string::npos) << "the password stays out of the text";
    c.Close();

    // A wrong password fails cleanly, without echoing it.
    s.SetUserPass(password + u"x");
    CZVMSSQLAzureDatabaseConnection refused;
    try {
        refused.Create(&s);
        FAIL() << "a wrong password logged in";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrString().find(password), std::u16string::npos);
    }
}

// An encrypted login whose certificate cannot be checked says why and what
// to do.
TEST_F(ServerRoundTrip, AnUncheckableCertificateNamesTheCauseAndTheRemedies) {
    ZV_REQUIRE_SERVER(env);
    if (env.trustCertificate || !std::getenv("ZV_ODBC_CA_FILE"))
        GTEST_SKIP() << "needs a server whose certificate only ZV_ODBC_CA_FILE can check";
    const std::string ca = std::getenv("ZV_ODBC_CA_FILE");
    unsetenv("ZV_ODBC_CA_FILE");
    struct Restore {
        std::string ca;
        ~Restore() { setenv("ZV_ODBC_CA_FILE", ca.c_str(), 1); }
    } restore{ca};
    CZVMSSQLAzureDatabaseConnectionInfo s = zvtest::SettingsFor(env, env.database);
    CZVMSSQLAzureDatabaseConnection c;
    try {
        c.Create(&s);
        FAIL() << "the certificate was accepted without its CA";
    } catch (CZVMSSQLAzureException& e) {
        const std::u16string text = e.GetErrString();
        EXPECT_NE(text.find(u"certificate"), std::u16string::npos) << zv::ToUtf8(text);
        EXPECT_NE(text.find(u"ZV_ODBC_CA_FILE"), std::u16string::npos) << zv::ToUtf8(text);
        EXPECT_NE(text.find(u"ZV_ODBC_TRUST_SERVER_CERTIFICATE"), std::u16string::npos) << zv::ToUtf8(text);
        EXPECT_EQ(text.find(zv::FromUtf8(env.password)), std::u16string::npos);
    }
}

}  // namespace
