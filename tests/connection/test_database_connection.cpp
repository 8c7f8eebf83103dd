#include <algorithm>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdoConstants.h"
#include "connection/CZVMSSQLAzureCommand.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "support/ScriptedProvider.h"

using zvtest::ResultSet;
using Texts = std::vector<std::u16string>;

namespace {

const char16_t kExistSales[] = u"select * from sys.databases where name = N'Sales'";

// Settings of some other database system.
class ForeignSettings : public CZVDatabaseConnectionInfo {
public:
    DBTypes GetDBType() override { return static_cast<DBTypes>(7); }
    int IsFileWriter() override { return 0; }
    std::u16string GetDatabaseNameShort() override { return u""; }
    std::u16string GetDatabaseConnectionInfo() override { return u""; }
    CZVDatabaseConnectionInfo* Clone() override { return new ForeignSettings(*this); }
};

ResultSet OneText(const char16_t* column, const char16_t* value) {
    return ResultSet().Column(column, adVarWChar, 128).Row({ZVAdoValue(value)});
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        m_provider = zvtest::ScriptedProvider::Create();
        m_installed = m_provider->Install();
        m_settings.SetHostName(u"srv.example.net");
        m_settings.SetUserName(u"admin");
        m_settings.SetUserPass(u"s3cret;x");
        m_settings.SetDatabaseName(u"Sales");
    }
    void TearDown() override {
        m_installed.reset();
        ZVMSSQLAzureDestroy();
    }
    // A connection opened with no database in the settings.
    void OpenPlain(CZVMSSQLAzureDatabaseConnection& c) {
        CZVMSSQLAzureDatabaseConnectionInfo s;
        s = m_settings;  // the server part only, no database
        c.Create(&s);
        m_provider->ClearStatements();
    }

    std::shared_ptr<zvtest::ScriptedProvider> m_provider;
    std::unique_ptr<zv::ScopedDefaultProvider> m_installed;
    CZVMSSQLAzureDatabaseConnectionInfo m_settings;
};

TEST_F(ConnectionTest, CreateOpensMovesIntoTheDatabaseAndProbes) {
    m_provider->ExpectQuery(kExistSales, ResultSet().Column(u"name", adVarWChar, 128).Row({ZVAdoValue(u"Sales")}));
    m_provider->ExpectQuery(u"SELECT DB_NAME()", OneText(u"", u"Sales"));
    CZVMSSQLAzureDatabaseConnection c;
    EXPECT_EQ(c.GetCharSet(), csANSI);
    EXPECT_EQ(c.GetMSSQLVersion(), 0);
    EXPECT_EQ(c.IsOpen(), 0);
    c.Create(&m_settings);

    EXPECT_EQ(c.IsOpen(), 1);
    EXPECT_EQ(c.GetCharSet(), csUTF8);
    EXPECT_EQ(c.GetMSSQLVersion(), 1);
    EXPECT_EQ(m_provider->StatementTexts(),
              (Texts{kExistSales, u"SELECT DB_NAME()", u"SET DATEFORMAT ymd", u" select * from sys.columns"}));
    EXPECT_EQ(m_provider->CatalogSwitches(), (Texts{u"Sales"}));
    ASSERT_EQ(m_provider->Opens().size(), 1u);
    EXPECT_EQ(m_provider->Opens()[0].connectionString, m_settings.GetConnectionString());
    EXPECT_EQ(m_provider->Opens()[0].user, u"admin");
    EXPECT_EQ(m_provider->Opens()[0].password, u"s3cret;x");
    EXPECT_EQ(m_provider->Opens()[0].loginTimeoutSeconds, 60);

    // The kept settings are a clone: the database became its catalog.
    auto* kept = dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(c.GetDatabaseConnectionInfo());
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept, &m_settings);
    EXPECT_EQ(kept->GetDBName(), u"Sales");
    EXPECT_EQ(c.GetConnectionString(), u"");
    EXPECT_EQ(c.GetSpecialSymbols(), u"|'\"\\:/*<>");
}

TEST_F(ConnectionTest, RefusedSwitchReconnectsIntoTheDatabase) {
    m_provider->ExpectQuery(kExistSales, OneText(u"name", u"Sales"));
    m_provider->FailCatalogSwitch(DB_E_ERRORSINCOMMAND, u"USE statement is not supported to switch between databases");
    m_provider->QueueResult(OneText(u"", u"master"));
    m_provider->QueueResult(OneText(u"", u"Sales"));
    CZVMSSQLAzureDatabaseConnection c;
    c.Create(&m_settings);
    ASSERT_EQ(m_provider->Opens().size(), 2u);
    EXPECT_NE(m_provider->Opens()[1].connectionString.find(u"Initial Catalog = Sales;"), std::u16string::npos);
    EXPECT_EQ(m_provider->OpenSessions(), 1);
    EXPECT_EQ(m_provider->StatementTexts(), (Texts{kExistSales, u"SELECT DB_NAME()", u"SELECT DB_NAME()",
                                                   u"SET DATEFORMAT ymd", u" select * from sys.columns"}));
}

TEST_F(ConnectionTest, ReconnectThatStaysElsewhereThrows) {
    m_provider->ExpectQuery(kExistSales, OneText(u"name", u"Sales"));
    m_provider->FailCatalogSwitch(DB_E_ERRORSINCOMMAND, u"refused");
    m_provider->ExpectQuery(u"SELECT DB_NAME()", OneText(u"", u"master"));
    CZVMSSQLAzureDatabaseConnection c;
    try {
        c.Create(&m_settings);
        FAIL() << "a session left in master must not be reported as success";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_NE(e.GetErrString().find(u"[Sales]"), std::u16string::npos);
    }
}

TEST_F(ConnectionTest, MissingDatabaseLeavesTheSessionWhereItIs) {
    m_provider->ExpectQuery(kExistSales, ResultSet().Column(u"name", adVarWChar, 128));
    CZVMSSQLAzureDatabaseConnection c;
    c.Create(&m_settings);
    EXPECT_TRUE(m_provider->CatalogSwitches().empty());
    EXPECT_EQ(m_provider->StatementTexts(), (Texts{kExistSales, u"SET DATEFORMAT ymd", u" select * from sys.columns"}));
}

TEST_F(ConnectionTest, CreateFailures) {
    {
        ForeignSettings foreign;
        CZVMSSQLAzureDatabaseConnection c;
        try {
            c.Create(&foreign);
            FAIL();
        } catch (CZVMSSQLAzureException& e) {
            EXPECT_EQ(e.GetErrNumber(), -100);
            EXPECT_EQ(e.GetErrString(), zv::LoadMessageText(111));
        }
        EXPECT_THROW(c.Create(nullptr), CZVMSSQLAzureException);
        EXPECT_TRUE(m_provider->Opens().empty());
    }
    {
        CZVMSSQLAzureDatabaseConnection c;
        OpenPlain(c);
        // A second Create on the open connection fails in the open.
        EXPECT_THROW(c.Create(&m_settings), CZVMSSQLAzureException);
    }
    {
        m_provider->FailOpen(DB_SEC_E_AUTH_FAILED, u"Login failed for user 'admin'.");
        CZVMSSQLAzureDatabaseConnection c;
        try {
            c.Create(&m_settings);
            FAIL();
        } catch (CZVMSSQLAzureException& e) {
            EXPECT_EQ(e.GetErrNumber(), -48);
            EXPECT_EQ(e.GetErrCode(), CZVMSSQLAzureException::CodeFromHResult(DB_SEC_E_AUTH_FAILED));
            EXPECT_NE(e.GetErrString().find(u"Login failed"), std::u16string::npos);
            EXPECT_EQ(e.GetErrString().find(u"s3cret"), std::u16string::npos);
        }
        EXPECT_EQ(c.IsOpen(), 0);
    }
}

TEST_F(ConnectionTest, DatabaseNamesAreQuoted) {
    CZVMSSQLAzureDatabaseConnection c;
    OpenPlain(c);
    m_provider->ExpectQuery(u"select * from sys.databases where name = N'O''Brien'", OneText(u"name", u"O'Brien"));
    EXPECT_EQ(c.ExistDB(u"O'Brien"), 1);
    EXPECT_EQ(c.ExistDB(u"Другая"), 0);
    m_provider->FailOnContaining(u"N'broken'", DB_E_ERRORSINCOMMAND, u"boom");
    EXPECT_EQ(c.ExistDB(u"broken"), 0);
    c.NewDB(u"a]b; DROP DATABASE x --");
    c.DeleteDB(u"[old]", 0);
    c.SelectDB(u"we]ird");
    const auto& st = m_provider->Statements();
    ASSERT_EQ(st.size(), 5u);
    EXPECT_EQ(st[1].sql, u"select * from sys.databases where name = N'Другая'");
    EXPECT_EQ(st[3].sql, u"CREATE DATABASE [a]]b; DROP DATABASE x --]");
    EXPECT_FALSE(st[3].wantRows);
    EXPECT_EQ(st[4].sql, u"DROP DATABASE [[old]]]");
    EXPECT_EQ(m_provider->CatalogSwitches().back(), u"we]ird");

    m_provider->FailOn(u"DROP DATABASE [busy]", DB_E_ERRORSINCOMMAND, u"database is in use");
    try {
        c.DeleteDB(u"busy", 1);
        FAIL();
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_EQ(e.GetErrString(), u"database is in use");
        EXPECT_EQ(e.GetErrCode(), CZVMSSQLAzureException::CodeFromHResult(DB_E_ERRORSINCOMMAND));
    }
    // A refused switch is ignored.
    m_provider->FailCatalogSwitch(DB_E_ERRORSINCOMMAND, u"refused");
    EXPECT_NO_THROW(c.SelectDB(u"elsewhere"));
}

TEST_F(ConnectionTest, RunSQL) {
    CZVMSSQLAzureDatabaseConnection c;
    EXPECT_EQ(c.RunSQL(u"SELECT 1"), 0);
    EXPECT_TRUE(m_provider->Statements().empty());

    OpenPlain(c);
    EXPECT_EQ(c.RunSQL(u"UPDATE t SET a = 1"), 1);
    ASSERT_EQ(m_provider->Statements().size(), 1u);
    EXPECT_FALSE(m_provider->Statements()[0].wantRows);
    m_provider->FailOn(u"bad", DB_E_ERRORSINCOMMAND, u"Incorrect syntax near 'bad'.");
    try {
        c.RunSQL(u"bad");
        FAIL();
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_EQ(e.GetErrCode(), 0);
        EXPECT_EQ(e.GetErrString(), u"Incorrect syntax near 'bad'.");
    }
    c.Close();
    EXPECT_EQ(c.IsOpen(), 0);
    EXPECT_EQ(c.RunSQL(u"SELECT 1"), 0);
}

TEST_F(ConnectionTest, VersionTextAndGeneration) {
    m_provider->ExpectQuery(u" select * from sys.columns", zvtest::NoResultSet());
    CZVMSSQLAzureDatabaseConnection c;
    OpenPlain(c);
    m_provider->ExpectQuery(u"SELECT @@Version",
                            OneText(u"", u"Microsoft SQL Azure (RTM) - 12.0.2000.8 \n\tJul 2023 Copyright"));
    EXPECT_EQ(c.GetDBMSVersion(), u"Microsoft SQL Azure (RTM) ");
    EXPECT_EQ(c.GetDBMSVersion().size(), 26u);
    m_provider->ExpectQuery(u"SELECT @@Version", OneText(u"", u"short"));
    EXPECT_EQ(c.GetDBMSVersion(), u"short");
    m_provider->FailOn(u"SELECT @@Version", E_FAIL, u"lost");
    EXPECT_THROW(c.GetDBMSVersion(), CZVMSSQLAzureException);

    // the probe only asks whether the view answers: its rows are not read
    m_provider->ClearStatements();
    c.CreateGetVersion();
    const auto& probe = m_provider->Statements();
    auto it = std::find_if(probe.begin(), probe.end(),
                           [](const zvtest::RecordedStatement& st) { return st.sql == u" select * from sys.columns"; });
    ASSERT_NE(it, probe.end());
    EXPECT_FALSE(it->wantRows);
    EXPECT_EQ(c.GetMSSQLVersion(), 1);

    m_provider->FailOn(u" select * from sys.columns", DB_E_ERRORSINCOMMAND, u"Invalid object name");
    c.CreateGetVersion();
    EXPECT_EQ(c.GetMSSQLVersion(), 0);
}

TEST_F(ConnectionTest, CopiesShareTheSession) {
    CZVMSSQLAzureDatabaseConnection c;
    OpenPlain(c);
    {
        CZVMSSQLAzureDatabaseConnection copy(c);
        EXPECT_EQ(copy.IsOpen(), 1);
        EXPECT_NE(copy.GetDatabaseConnectionInfo(), c.GetDatabaseConnectionInfo());
        EXPECT_EQ(copy.RunSQL(u"SELECT 1"), 1);
    }
    // Destroying the copy does not close the session of the original.
    EXPECT_EQ(c.IsOpen(), 1);
    EXPECT_EQ(m_provider->OpenSessions(), 1);
    CZVMSSQLAzureDatabaseConnectionInfo other;
    other.SetHostName(u"elsewhere");
    c.SetConnectionInfo(other);
    EXPECT_EQ(dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(c.GetDatabaseConnectionInfo())->GetHostName(),
              u"elsewhere");
}

TEST_F(ConnectionTest, ReadingTheStructureNeedsAnOpenConnection) {
    CZVMSSQLAzureDatabaseConnection c;
    EXPECT_THROW(c.GetDatabaseInfo(1, 0), CZVMSSQLAzureException);
    EXPECT_EQ(m_provider->StatementTexts(), Texts{}) << "nothing is sent without a connection";
}

TEST_F(ConnectionTest, CommandCountsRows) {
    CZVMSSQLAzureDatabaseConnection c;
    OpenPlain(c);
    CZVMSSQLAzureCommand cmd;
    EXPECT_EQ(cmd.GetDatabaseConnection(), nullptr);
    cmd.Create(&c);
    EXPECT_EQ(cmd.GetDatabaseConnection(), &c);
    m_provider->ExpectQuery(u"SELECT id FROM t", ResultSet()
                                                     .Column(u"id", adInteger)
                                                     .Row({ZVAdoValue(1)})
                                                     .Row({ZVAdoValue(2)})
                                                     .Row({ZVAdoValue(3)}));
    EXPECT_EQ(cmd.ExecuteSQL(u"SELECT id FROM t"), 3u);
    EXPECT_EQ(cmd.ExecuteSQL(u"DELETE FROM t"), 0u);  // no result set
    m_provider->FailOn(u"SELECT nothing", DB_E_ERRORSINCOMMAND, u"Invalid column name");
    EXPECT_EQ(cmd.ExecuteSQL(u"SELECT nothing"), 0u);
    EXPECT_EQ(cmd.ExecuteSQL(u"x", nullptr, 0), 0u);
    EXPECT_EQ(m_provider->StatementTexts(), (Texts{u"SELECT id FROM t", u"DELETE FROM t", u"SELECT nothing"}));
}

TEST_F(ConnectionTest, NumbersToText) {
    EXPECT_EQ(CZVMSSQLAzureDatabaseConnection::IntToStr(-42), u"-42");
    EXPECT_EQ(CZVMSSQLAzureDatabaseConnection::LongToStr(5000000000L), u"5000000000");
}

}  // namespace
