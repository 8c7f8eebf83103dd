// Tests against a real server (see tests/support/ServerEnv.h for the
// variables), and one against a closed port that needs only the driver.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <string>

#include "ado/ZVOdbcProvider.h"
#include "connection/CZVMSSQLAzureCommand.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "support/ServerEnv.h"

namespace {

using zvtest::Scalar;
using zvtest::SettingsFor;

// The fixture sets up only the module. Each test makes its own connection, because the settings
// differ and the closed-port test has to run without a server.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { ZVMSSQLAzureInit(u""); }
    void TearDown() override {
        // This setting is global to the process, so it is set again after each test to keep one
        // test's choice from reaching the next.
        ZVSetOdbcTrustServerCertificate(-1);
        ZVMSSQLAzureDestroy();
    }
};

TEST_F(ServerTest, ClosedPortFailsWithTheDriversText) {
    // A port nobody listens on: bind one, then close it.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // The port stays 0, which makes bind pick a free one; getsockname then overwrites addr with
    // the number chosen. The socket never listens, so after close nothing answers on that port.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    close(fd);

    CZVMSSQLAzureDatabaseConnectionInfo s;
    s.SetHostName(u"127.0.0.1");
    s.SetHostPort(ntohs(addr.sin_port));
    s.SetUserName(u"nobody");
    s.SetUserPass(u"NotThePassword1");
    s.SetEncryptType(aetNoEncrypt);
    s.SetConnectionTimeOut(5);
    CZVMSSQLAzureDatabaseConnection c;
    try {
        c.Create(&s);
        FAIL() << "a closed port must not give an open connection";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_FALSE(e.GetErrString().empty());
        EXPECT_EQ(e.GetErrString().find(u"NotThePassword1"), std::u16string::npos);
    }
    EXPECT_EQ(c.IsOpen(), 0);
}

TEST_F(ServerTest, ConnectAndReportTheVersion) {
    // The macro introduces env, so it has to stand before the settings are built.
    ZV_REQUIRE_SERVER(env);
    auto s = SettingsFor(env, env.database);
    CZVMSSQLAzureDatabaseConnection c;
    c.Create(&s);
    EXPECT_EQ(c.IsOpen(), 1);
    EXPECT_EQ(c.GetCharSet(), csUTF8);
    const std::u16string version = c.GetDBMSVersion();
    EXPECT_LE(version.size(), 26u);
    if (!zvtest::StandInLacks(c, "its @@VERSION does not begin with \"Microsoft SQL\"")) {
        EXPECT_EQ(version.rfind(u"Microsoft SQL", 0), 0u) << zv::ToUtf8(version);
    }
    EXPECT_TRUE(zv::EqualsNoCase(Scalar(c, u"SELECT DB_NAME()"), zv::FromUtf8(env.database)));
    // The date format is ymd for the session.
    EXPECT_EQ(Scalar(c, u"SELECT CONVERT(varchar(10), CAST('2024-02-29' AS datetime), 120)"), u"2024-02-29");
    c.Close();
    EXPECT_EQ(c.IsOpen(), 0);
}

TEST_F(ServerTest, StatementsAndCatalogQueries) {
    ZV_REQUIRE_SERVER(env);
    auto s = SettingsFor(env, env.database);
    CZVMSSQLAzureDatabaseConnection c;
    c.Create(&s);
    // The random suffix keeps runs that share a server from colliding on the table name; with
    // 100000 possible values a clash is unlikely, and it would stop the test at the CREATE below.
    const std::u16string table = zv::Format(u"zv_conn_test_%d", static_cast<int>(std::random_device{}() % 100000));
    ASSERT_EQ(c.RunSQL(u"CREATE TABLE [dbo].[" + table + u"] (id int PRIMARY KEY, name nvarchar(50), "
                       u"big bigint, flag bit, at datetime, amount money)"),
              1);
    // Drops the table however the test ends. The guard is declared after the CREATE has succeeded
    // and before the cursors, so they are destroyed first. It swallows exceptions because one that
    // leaves a destructor ends the program.
    struct Drop {
        CZVMSSQLAzureDatabaseConnection& c;
        std::u16string t;
        ~Drop() {
            try {
                c.RunSQL(u"DROP TABLE [dbo].[" + t + u"]");
            } catch (...) {
            }
        }
    } drop{c, table};
    // 5000000000 does not fit in 32 bits, and 997 milliseconds is a value that datetime keeps in
    // its steps of 1/300 second, so both must come back unchanged. Row 2 holds the NULLs.
    c.RunSQL(u"INSERT INTO [dbo].[" + table + u"] VALUES (1, N'Zoë', 5000000000, 1, '2024-02-29 13:45:59.997', "
             u"12.5), (2, NULL, NULL, 0, NULL, NULL)");

    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&c, u"SELECT * FROM [dbo].[" + table + u"] ORDER BY id", 0);
    ASSERT_EQ(q.GetRecordCount(), 2);
    EXPECT_EQ(q.GetFieldValue(u"name")->GetStringValue(), u"Zoë");
    EXPECT_EQ(q.GetFieldValue(u"big")->GetStringValue(), u"5000000000");
    EXPECT_EQ(q.GetFieldValue(u"flag")->GetStringValue(), u"1");
    EXPECT_EQ(q.GetFieldValue(u"at")->GetStringValue(), u"2024-02-29 13:45:59.997");  // as stored
    EXPECT_EQ(q.GetFieldValue(u"amount")->GetStringValue(), u"12.500000");
    q.MoveNext();
    EXPECT_TRUE(q.GetFieldValue(u"name")->IsNull());

    // A catalog query and a catalog procedure.
    CZVMSSQLAzureRecordsetQuery cat;
    cat.Create(&c, u"select name from sys.tables where name = N'" + table + u"'",
               CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    EXPECT_EQ(cat.GetRecordCount(), 1);
    if (!zvtest::StandInLacks(c, "it has no sp_helpindex")) {
        cat.Create(&c, u"exec sp_helpindex N'[dbo].[" + table + u"]'", 0);
        // The primary key brings the table's one index, hence one row.
        EXPECT_EQ(cat.GetRecordCount(), 1);
    }

    CZVMSSQLAzureCommand cmd;
    cmd.Create(&c);
    EXPECT_EQ(cmd.ExecuteSQL(u"SELECT id FROM [dbo].[" + table + u"]"), 2u);

    EXPECT_THROW(c.RunSQL(u"SELECT * FROM [dbo].[no such table here]"), CZVMSSQLAzureException);
}

TEST_F(ServerTest, CreateSelectAndDropADatabase) {
    ZV_REQUIRE_SERVER(env);
    auto s = SettingsFor(env, "master");
    CZVMSSQLAzureDatabaseConnection admin;
    admin.Create(&s);
    // A name that needs its quotes doubled and non-Latin letters.
    // The stand-in reads ]] inside a bracketed name as two characters, and
    // never answers a USE of a database whose name has both a quote and a
    // non-Latin letter.
    const bool fullName = !zvtest::StandInLacks(admin, "a database name with ], ' and Cyrillic letters");
    const std::u16string name = zvtest::UniqueName(fullName ? u"zv]O'Brien Ж" : u"zv O'Brien");
    ASSERT_EQ(admin.ExistDB(name), 0);
    try {
        // NewDB stands alone in the try block: if it fails, there is no new database to remove, so
        // the test can skip without cleaning up.
        admin.NewDB(name);
    } catch (CZVMSSQLAzureException& e) {
        GTEST_SKIP() << "the login may not create databases: " << zv::ToUtf8(e.GetErrString());
    }
    EXPECT_EQ(admin.ExistDB(name), 1);
    {
        auto into = SettingsFor(env, "master");
        into.SetDatabaseName(name);
        CZVMSSQLAzureDatabaseConnection c;
        c.Create(&into);
        const std::u16string current = Scalar(c, u"SELECT DB_NAME()");
        // The loose comparison is made on any server; the exact one below runs only where the case
        // of database names is kept.
        EXPECT_TRUE(zv::EqualsNoCase(current, name)) << zv::ToUtf8(current);
        if (!zvtest::StandInLacks(c, "it folds database names to lower case")) {
            EXPECT_EQ(current, name);
        }
        // SQL Server refuses to drop a database that a session is using, so this connection is
        // closed and leaves its scope before DeleteDB runs on the admin connection.
        c.Close();
    }
    zvtest::DropWhileInUse([&] { admin.DeleteDB(name, 0); });
    EXPECT_EQ(admin.ExistDB(name), 0);
}

}  // namespace
