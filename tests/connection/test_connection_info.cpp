#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "ado/ZVConnectionString.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/CZVFileSerializer.h"
#include "frame/CZVMemorySerializer.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"

namespace {

class ConnectionInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ZVMSSQLAzureInit(u""); }
    void TearDown() override { ZVMSSQLAzureDestroy(); }

    static CZVMSSQLAzureDatabaseConnectionInfo Filled() {
        CZVMSSQLAzureDatabaseConnectionInfo s;
        s.SetHostName(u"srv.example.net");
        s.SetUserName(u"admin");
        s.SetUserPass(u"secret");
        return s;
    }
};

struct StringCase {
    const char* what;
    std::function<void(CZVMSSQLAzureDatabaseConnectionInfo&)> change;
    const char16_t* expected;
};

TEST_F(ConnectionInfoTest, ConnectionStrings) {
    const StringCase cases[] = {
        {"defaults", [](auto&) {},
         u"Provider=sqloledb; Data Source= srv.example.net,1433; Database=master; User ID= admin; Password= secret "
         u";Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
        {"other port", [](auto& s) { s.SetHostPort(14330); },
         u"Provider=sqloledb; Data Source= srv.example.net,14330; Database=master; User ID= admin; Password= secret "
         u";Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
        {"default library", [](auto& s) { s.SetConnectionType(actDefaultLibrary); },
         u"Provider=sqloledb; Data Source= srv.example.net; Database=master; User ID= admin; Password= secret "
         u";Trusted_Connection=No; Encrypt=yes"},
        {"spx", [](auto& s) { s.SetConnectionType(actSpx); },
         u"Provider=sqloledb; Data Source= srv.example.net; Database=master; User ID= admin; Password= secret "
         u";Trusted_Connection=No; Encrypt=yes;Network Library=dbmsspxn;"},
        {"named pipes", [](auto& s) { s.SetConnectionType(actNamedPipes); },
         u"Provider=sqloledb; Data Source= srv.example.net; Database=master; User ID= admin; Password= secret "
         u";Trusted_Connection=No; Encrypt=yes;Network Library=dbnmpntw;"},
        {"unknown type", [](auto& s) { s.SetConnectionType(static_cast<AzureConnectionType>(9)); },
         u"Provider=sqloledb; Data Source= srv.example.net; Database=master; User ID= admin; Password= secret "
         u";Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
        {"catalog", [](auto& s) { s.SetDBName(u"Sales"); },
         u"Provider=sqloledb; Data Source= srv.example.net,1433; Initial Catalog = Sales; User ID= admin; "
         u"Password= secret ;Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
        {"not encrypted", [](auto& s) { s.SetEncryptType(aetNoEncrypt); },
         u"Provider=sqloledb; Data Source= srv.example.net,1433; Database=master; User ID= admin; Password= secret "
         u";Trusted_Connection=No;Network Library=dbmssocn;"},
        {"not encrypted, catalog",
         [](auto& s) {
             s.SetEncryptType(aetNoEncrypt);
             s.SetDBName(u"Sales");
         },
         u"Provider=sqloledb; Data Source= srv.example.net,1433; Initial Catalog = Sales; User ID= admin; "
         u"Password= secret ;Trusted_Connection=No;Network Library=dbmssocn;"},
        {"encryption 0", [](auto& s) { s.SetEncryptType(static_cast<AzureEncryptType>(0)); },
         u";Network Library=dbmssocn;"},
        {"semicolon in password", [](auto& s) { s.SetUserPass(u"a;Database=evil"); },
         u"Provider=sqloledb; Data Source= srv.example.net,1433; Database=master; User ID= admin; "
         u"Password= \"a;Database=evil\" ;Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
        {"double quote in password", [](auto& s) { s.SetUserPass(u"x\";y"); },
         u"Provider=sqloledb; Data Source= srv.example.net,1433; Database=master; User ID= admin; "
         u"Password= \"x\"\";y\" ;Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
        {"single quote in user", [](auto& s) { s.SetUserName(u"o'brien"); },
         u"Provider=sqloledb; Data Source= srv.example.net,1433; Database=master; User ID= \"o'brien\"; "
         u"Password= secret ;Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
        {"semicolon in host and catalog",
         [](auto& s) {
             s.SetHostName(u"h;x");
             s.SetDBName(u"d;b");
         },
         u"Provider=sqloledb; Data Source= \"h;x,1433\"; Initial Catalog = \"d;b\"; User ID= admin; "
         u"Password= secret ;Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
        {"other characters unchanged", [](auto& s) { s.SetUserPass(u"p@ss w{o}rd="); },
         u"Provider=sqloledb; Data Source= srv.example.net,1433; Database=master; User ID= admin; "
         u"Password= p@ss w{o}rd= ;Trusted_Connection=No; Encrypt=yes;Network Library=dbmssocn;"},
    };
    for (const auto& c : cases) {
        auto s = Filled();
        c.change(s);
        EXPECT_EQ(zv::ToUtf8(s.GetConnectionString()), zv::ToUtf8(c.expected)) << c.what;
    }
}

TEST_F(ConnectionInfoTest, QuotedValuesReadBackAsGivenAndAddNoKeys) {
    const char16_t* values[] = {u"a;Database=evil", u"x\";y", u"o'brien", u"'lead", u"\"lead", u"p=q", u"{b};",
                                u"two\"\"quotes", u" lead blank", u"trail blank ", u"\ttab"};
    for (const char16_t* v : values) {
        auto s = Filled();
        s.SetUserPass(v);
        s.SetUserName(v);
        s.SetDBName(v);
        const auto entries = zv::ParseConnectionString(s.GetConnectionString());
        std::u16string got;
        ASSERT_TRUE(zv::FindConnectionStringValue(entries, u"Password", got)) << zv::ToUtf8(v);
        EXPECT_EQ(got, v);
        ASSERT_TRUE(zv::FindConnectionStringValue(entries, u"User ID", got));
        EXPECT_EQ(got, v);
        ASSERT_TRUE(zv::FindConnectionStringValue(entries, u"Initial Catalog", got));
        EXPECT_EQ(got, v);
        EXPECT_FALSE(zv::FindConnectionStringValue(entries, u"Database", got)) << zv::ToUtf8(v);
        EXPECT_EQ(entries.size(), 8u) << zv::ToUtf8(v);
    }
}

TEST_F(ConnectionInfoTest, FixedAnswersAndInitialValues) {
    CZVMSSQLAzureDatabaseConnectionInfo s;
    EXPECT_EQ(s.GetDBType(), dbMSSQLAzure);
    EXPECT_EQ(s.GetTriggersVersion(), 4);
    EXPECT_EQ(s.IsFileWriter(), 0);
    EXPECT_EQ(s.GetHostPort(), 1433);
    EXPECT_EQ(s.GetCharSet(), u"UTF8");
    EXPECT_EQ(s.GetConnectionType(), actTcpIp);
    EXPECT_EQ(s.GetAuthType(), aatSqlServer);
    EXPECT_EQ(s.GetEncryptType(), aetEncrypt);
    EXPECT_EQ(s.ConnRole(), CZVMSSQLAzureDatabaseConnectionInfo::crNone);
    EXPECT_EQ(s.GetFlag(), 1);
    EXPECT_EQ(s.GetTag(), 0);
    s.SetDataHost(u"alias");
    EXPECT_EQ(s.GetHostName(), u"alias");
    s.SetDatabaseName(u"Sales");
    EXPECT_EQ(s.GetDatabaseNameShort(), u"Sales");
    EXPECT_EQ(s.GetDBName(), u"");  // the generic name is not the catalog
}

TEST_F(ConnectionInfoTest, InformationTextHidesThePassword) {
    auto s = Filled();
    s.SetDatabaseName(u"Sales");
    s.SetUserPass(u"Pa55;word");
    const std::u16string text = s.GetDatabaseConnectionInfo();
    EXPECT_EQ(text, u"-- MSSQL Azure database --\r\nHost: srv.example.net\r\nPort: 1433\r\nUser: admin\r\n"
                    u"Password: Yes\r\nDatabase: Sales\r\nCharSet: UTF8");
    EXPECT_EQ(text.find(u"Pa55"), std::u16string::npos);
    s.SetUserPass(u"");
    EXPECT_NE(s.GetDatabaseConnectionInfo().find(u"Password: No\r\n"), std::u16string::npos);
}

TEST_F(ConnectionInfoTest, CloneTurnsDatabaseIntoCatalog) {
    auto s = Filled();
    s.SetDatabaseName(u"Sales");
    s.SetDBUserName(u"generic");
    s.SetDBUserPass(u"gpass");
    s.SetSchema(u"crm");
    s.SetTag(7);
    s.SetFlag(0);
    s.AddName(u"Orders");
    s.SetEncryptType(aetNoEncrypt);
    s.ConnRole(CZVMSSQLAzureDatabaseConnectionInfo::crDestination);
    s.SetConnectionTimeOut(5);

    std::unique_ptr<CZVDatabaseConnectionInfo> base(s.Clone());
    auto* clone = dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(base.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDBName(), u"Sales");
    EXPECT_NE(clone->GetConnectionString().find(u"Initial Catalog = Sales"), std::u16string::npos);
    EXPECT_NE(s.GetConnectionString().find(u"Database=master"), std::u16string::npos);
    EXPECT_EQ(clone->GetConnectionStringCopy(), s.GetConnectionString());
    EXPECT_EQ(clone->GetDBUserName(), u"generic");
    EXPECT_EQ(clone->GetDBUserPass(), u"gpass");
    EXPECT_EQ(clone->GetSchema(), u"crm");
    EXPECT_EQ(clone->GetTag(), 7);
    EXPECT_EQ(clone->GetFlag(), 0);
    EXPECT_EQ(clone->HasName(u"Orders"), 1);
    EXPECT_EQ(clone->HasName(u"orders"), 0);  // the name set is case-sensitive
    EXPECT_EQ(clone->GetEncryptType(), aetNoEncrypt);
    EXPECT_EQ(clone->ConnRole(), CZVMSSQLAzureDatabaseConnectionInfo::crDestination);
    EXPECT_EQ(clone->GetConnectionTimeOut(), 5);  // kept: the connection logs in with the clone's time-out
    EXPECT_EQ(clone->GetUserPass(), u"secret");
}

TEST_F(ConnectionInfoTest, AssignmentCopiesOnlyTheServerPart) {
    auto source = Filled();
    source.SetHostPort(2000);
    source.SetSchema(u"s1");
    source.SetDatabaseName(u"FromSource");
    source.SetDBName(u"CatalogSource");
    source.SetEncryptType(aetNoEncrypt);
    source.SetCharSet(u"LATIN1");

    CZVMSSQLAzureDatabaseConnectionInfo target;
    target.SetDatabaseName(u"Kept");
    target.SetDBName(u"KeptCatalog");
    target = source;
    EXPECT_EQ(target.GetHostName(), u"srv.example.net");
    EXPECT_EQ(target.GetHostPort(), 2000);
    EXPECT_EQ(target.GetUserPass(), u"secret");
    EXPECT_EQ(target.GetSchema(), u"s1");
    EXPECT_EQ(target.GetCharSet(), u"LATIN1");
    EXPECT_EQ(target.GetDatabaseName(), u"Kept");
    EXPECT_EQ(target.GetDBName(), u"KeptCatalog");
    EXPECT_EQ(target.GetEncryptType(), aetEncrypt);

    // The generic assignment copies the generic part only.
    CZVMSSQLAzureDatabaseConnectionInfo generic;
    static_cast<CZVDatabaseConnectionInfo&>(generic) = static_cast<CZVDatabaseConnectionInfo&>(source);
    EXPECT_EQ(generic.GetDatabaseName(), u"FromSource");
    EXPECT_EQ(generic.GetHostName(), u"");
}

TEST_F(ConnectionInfoTest, StoreRoundTripAndLayout) {
    auto s = Filled();
    s.SetDatabaseName(u"Sales");
    s.SetDBUserName(u"gen");
    s.SetDBUserPass(u"genpass");
    s.SetHostPort(1500);
    s.SetCharSet(u"UTF16");
    s.SetConnectionType(actNamedPipes);
    s.SetSchema(u"");

    CZVMemorySerializer store;
    s.Serialize(&store);
    EXPECT_EQ(store.GetSectionNames(), (std::vector<std::u16string>{u"Common", u"MSSQL"}));
    store.OpenSection(u"Common", 0);
    EXPECT_EQ(store.GetKeyNames(), (std::vector<std::u16string>{u"DBType", u"DatabaseName", u"UserName", u"UserPass"}));
    EXPECT_EQ(store.ReadInt(u"DBType", 0), 20);
    store.CloseSection();
    store.OpenSection(u"MSSQL", 0);
    EXPECT_EQ(store.GetKeyNames(), (std::vector<std::u16string>{u"HostName", u"HostPort", u"CharSet", u"UserName",
                                                                u"UserPasswd", u"ConnectionType", u"AuthMode",
                                                                u"Schema"}));
    store.CloseSection();

    CZVMSSQLAzureDatabaseConnectionInfo back;
    back.SetEncryptType(aetNoEncrypt);
    back.UnSerialize(&store);
    EXPECT_EQ(back.GetDatabaseName(), u"Sales");
    EXPECT_EQ(back.GetDBUserName(), u"gen");
    EXPECT_EQ(back.GetDBUserPass(), u"genpass");
    EXPECT_EQ(back.GetHostName(), u"srv.example.net");
    EXPECT_EQ(back.GetHostPort(), 1500);
    EXPECT_EQ(back.GetCharSet(), u"UTF16");
    EXPECT_EQ(back.GetUserName(), u"admin");
    EXPECT_EQ(back.GetUserPass(), u"secret");
    EXPECT_EQ(back.GetConnectionType(), actNamedPipes);
    EXPECT_EQ(back.GetAuthType(), aatSqlServer);
    EXPECT_EQ(back.GetSchema(), u"dbo");
    EXPECT_EQ(back.GetEncryptType(), aetNoEncrypt);  // not stored, kept

    CZVMemorySerializer empty;
    CZVMSSQLAzureDatabaseConnectionInfo fromNothing;
    fromNothing.UnSerialize(&empty);
    EXPECT_EQ(fromNothing.GetHostPort(), 0);
    EXPECT_EQ(static_cast<int>(fromNothing.GetConnectionType()), 0);
    EXPECT_EQ(static_cast<int>(fromNothing.GetAuthType()), 0);
    EXPECT_EQ(fromNothing.GetSchema(), u"dbo");
    EXPECT_EQ(fromNothing.GetCharSet(), u"");
    EXPECT_TRUE(empty.GetSectionNames().empty());
}

TEST_F(ConnectionInfoTest, CredentialsAreProtectedInTheFileStore) {
    char pattern[] = "/tmp/zv_conninfo_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::u16string path = zv::FromUtf8(std::string(pattern) + "/settings.json");
    auto s = Filled();
    s.SetUserName(u"loginname");
    s.SetUserPass(u"VerySecret42");
    s.SetDBUserPass(u"GenericSecret");
    {
        CZVFileSerializer file(path, u"store key");
        s.Serialize(&file);
        file.Save();
    }
    std::string text;
    {
        FILE* f = std::fopen(zv::ToUtf8(path).c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    EXPECT_NE(text.find("srv.example.net"), std::string::npos);
    EXPECT_EQ(text.find("VerySecret42"), std::string::npos);
    EXPECT_EQ(text.find("GenericSecret"), std::string::npos);
    EXPECT_EQ(text.find("loginname"), std::string::npos);

    CZVFileSerializer file(path, u"store key");
    CZVMSSQLAzureDatabaseConnectionInfo back;
    back.UnSerialize(&file);
    EXPECT_EQ(back.GetUserName(), u"loginname");
    EXPECT_EQ(back.GetUserPass(), u"VerySecret42");
    EXPECT_EQ(back.GetDBUserPass(), u"GenericSecret");
    std::remove(zv::ToUtf8(path).c_str());
    rmdir(pattern);
}

}  // namespace

#include "model/CZVGenericInfo.h"

namespace {

TEST(ConnectionInfoNames, FillNameSetTakesSelectedTables) {
    CZVGenericDatabaseInfo db;
    const struct {
        const char16_t* name;
        const char16_t* src;
        int selected;
    } tables[] = {{u"Orders", u"src_orders", 1}, {u"Skipped", u"src_skipped", 0}, {u"Lines", u"src_lines", 1}};
    for (const auto& t : tables) {
        auto* table = new CZVGenericTableInfo();
        table->SetName(t.name);
        table->SetSrcName(t.src);
        db.AddTable(table);
        table->SetSelected(t.selected);
    }
    CZVMSSQLAzureDatabaseConnectionInfo byName;
    byName.FillNameSet(&db, 0);
    EXPECT_EQ(byName.GetNameSet(),
              (CZVDatabaseConnectionInfo::NameSet{{u"Lines", u"Lines"}, {u"Orders", u"Orders"}}));
    CZVMSSQLAzureDatabaseConnectionInfo bySource;
    bySource.FillNameSet(&db, 1);
    EXPECT_EQ(bySource.HasName(u"src_orders"), 1);
    EXPECT_EQ(bySource.HasName(u"src_skipped"), 0);
    EXPECT_EQ(bySource.GetNameSet().size(), 2u);
    bySource.FillNameSet(nullptr, 0);
    EXPECT_EQ(bySource.GetNameSet().size(), 2u);
}

}  // namespace
