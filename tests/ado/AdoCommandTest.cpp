#include <gtest/gtest.h>

#include "AdoTestSupport.h"
#include "ado/ZVConnectionString.h"

using adotest::ErrorOf;
using zvtest::RecordedStatement;
using zvtest::ResultSet;

namespace {

class AdoCommand : public ::testing::Test, protected adotest::ScriptedFixture {};

TEST_F(AdoCommand, PreparedOnceAndRunWithNewValues) {
    ZVAdoCommand cmd;
    cmd.SetActiveConnection(connection);
    cmd.SetCommandText(u"INSERT INTO [dbo].[t] ([id],[name]) VALUES (?,?)");
    ZVAdoParameter id, name;
    id.SetType(adInteger);
    id.SetDirection(adParamInput);
    name.SetType(adVarWChar);
    cmd.GetParameters().Append(id);
    cmd.GetParameters().Append(name);
    EXPECT_EQ(ErrorOf([&] { cmd.GetParameters().Append(id); }), zv::AdoErrorCode(adErrIllegalOperation));
    for (int row = 1; row <= 3; ++row) {
        id.SetValue(ZVAdoValue(row));
        name.AppendChunk(ZVAdoValue(zv::Format(u"name %d", row)));
        EXPECT_TRUE(cmd.Execute(adExecuteNoRecords).IsNull());
    }
    const auto& st = provider->Statements();
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[0].kind, RecordedStatement::kPrepare);
    for (int row = 1; row <= 3; ++row) {
        const auto& s = st[static_cast<std::size_t>(row)];
        EXPECT_EQ(s.kind, RecordedStatement::kExecutePrepared);
        EXPECT_EQ(s.sql, u"INSERT INTO [dbo].[t] ([id],[name]) VALUES (?,?)");
        EXPECT_FALSE(s.wantRows);
        ASSERT_EQ(s.parameters.size(), 2u);
        EXPECT_EQ(s.parameters[0].value, ZVAdoValue(row));
        EXPECT_EQ(s.parameters[0].type, adInteger);
        EXPECT_EQ(s.parameters[1].value, ZVAdoValue(zv::Format(u"name %d", row)));  // each row's chunk replaces the last
    }
}

TEST_F(AdoCommand, PreparesAgainWhenTextTypesOrSessionChange) {
    ZVAdoCommand cmd;
    cmd.SetActiveConnection(connection);
    cmd.SetCommandText(u"UPDATE t SET a = ?");
    ZVAdoParameter p = cmd.CreateParameter(u"a", adInteger, adParamInput, 4, ZVAdoValue(1));
    cmd.GetParameters().Append(p);
    cmd.Execute(adExecuteNoRecords);
    cmd.Execute(adExecuteNoRecords);
    p.SetType(adBigInt);
    cmd.Execute(adExecuteNoRecords);
    cmd.SetCommandText(u"UPDATE t SET b = ?");
    cmd.Execute(adExecuteNoRecords);
    connection.Close();
    EXPECT_EQ(ErrorOf([&] { cmd.Execute(adExecuteNoRecords); }), zv::AdoErrorCode(adErrObjectClosed));
    connection.Open(u"", u"u", u"p");
    cmd.Execute(adExecuteNoRecords);
    std::vector<RecordedStatement::Kind> kinds;
    for (const auto& s : provider->Statements()) kinds.push_back(s.kind);
    using K = RecordedStatement::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::kPrepare, K::kExecutePrepared, K::kExecutePrepared, K::kPrepare,
                                     K::kExecutePrepared, K::kPrepare, K::kExecutePrepared, K::kPrepare,
                                     K::kExecutePrepared}));
    EXPECT_EQ(provider->OpenSessions(), 1);  // never a second session
}

TEST_F(AdoCommand, AppendChunkBuildsTextAndBytes) {
    ZVAdoParameter text, bytes;
    text.AppendChunk(ZVAdoValue(u"ab"));
    text.AppendChunk(ZVAdoValue(u"cd"));
    EXPECT_EQ(text.GetValue(), ZVAdoValue(u"abcd"));
    bytes.AppendChunk(ZVAdoValue::FromBytes({1, 2}));
    bytes.AppendChunk(ZVAdoValue::FromBytes({3}));
    EXPECT_EQ(bytes.GetValue(), ZVAdoValue::FromBytes({1, 2, 3}));
    EXPECT_EQ(ErrorOf([&] { bytes.AppendChunk(ZVAdoValue(u"x")); }), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(ErrorOf([&] { bytes.AppendChunk(ZVAdoValue(5)); }), DISP_E_TYPEMISMATCH);
    bytes.SetValue(ZVAdoValue::Null());
    bytes.AppendChunk(ZVAdoValue(u"new"));  // after SetValue the next chunk starts afresh
    EXPECT_EQ(bytes.GetValue(), ZVAdoValue(u"new"));
}

TEST_F(AdoCommand, ParameterCollection) {
    ZVAdoCommand cmd;
    auto params = cmd.GetParameters();
    params.Append(cmd.CreateParameter(u"first", adInteger, adParamInput, 4));
    params.Append(cmd.CreateParameter(u"Second", adVarWChar, adParamInput, 10));
    EXPECT_EQ(params.GetCount(), 2);
    EXPECT_EQ(params.GetItem(u"second").GetType(), adVarWChar);
    EXPECT_EQ(params.GetItem(ZVAdoValue(0)).GetName(), u"first");
    EXPECT_EQ(ErrorOf([&] { params.GetItem(2); }), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_EQ(ErrorOf([&] { params.GetItem(u"third"); }), zv::AdoErrorCode(adErrItemNotFound));
    params.Delete(u"FIRST");
    EXPECT_EQ(params.GetItem(0).GetName(), u"Second");
    EXPECT_EQ(ErrorOf([&] { cmd.Execute(); }), zv::AdoErrorCode(adErrInvalidConnection));
}

TEST_F(AdoCommand, StoredProcedureTextsAndResults) {
    provider->ExpectQuery(u" EXEC sp_helpindex N'dbo.t';", ResultSet().Column(u"index_name", adVarWChar, 128).Row({u"PK_t"}));
    ZVAdoCommand cmd;
    cmd.SetActiveConnection(connection);
    cmd.SetCommandText(u" EXEC sp_helpindex N'dbo.t';");
    cmd.SetCommandType(adCmdStoredProc);
    ZVAdoRecordset rs = cmd.Execute(adCmdText);
    EXPECT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetFields().GetItem(u"index_name").GetValue(), ZVAdoValue(u"PK_t"));

    // A bare procedure name is called with its parameters.
    ZVAdoCommand call;
    call.SetActiveConnection(connection);
    call.SetCommandText(u"[dbo].[doit]");
    call.SetCommandType(adCmdStoredProc);
    call.GetParameters().Append(call.CreateParameter(u"x", adInteger, adParamInput, 4, ZVAdoValue(3)));
    ZVAdoRecordset none = call.Execute();
    EXPECT_EQ(none.GetState(), adStateClosed);  // nothing came back
    EXPECT_EQ(provider->StatementTexts().back(), u"EXEC [dbo].[doit] ?");
    EXPECT_TRUE(provider->Statements().back().storedProcedure);
}

TEST_F(AdoCommand, ConnectionExecute) {
    provider->ExpectQuery(u"SELECT @@Version", ResultSet().Column(u"", adVarWChar, 300).Row({u"Microsoft SQL Server"}));
    provider->ExpectRowCount(u"DELETE FROM t", 5);
    ZVAdoRecordset rs = connection.Execute(u"SELECT @@Version", 0);
    EXPECT_EQ(rs.GetFields().GetItem(0).GetValue(), ZVAdoValue(u"Microsoft SQL Server"));
    long affected = 0;
    EXPECT_TRUE(connection.Execute(u"DELETE FROM t", &affected, adExecuteNoRecords).IsNull());
    EXPECT_EQ(affected, 5);
    EXPECT_FALSE(provider->Statements().back().wantRows);
    ZVAdoRecordset ddl = connection.Execute(u"CREATE TABLE x (a int)");
    EXPECT_FALSE(ddl.IsNull());
    EXPECT_EQ(ddl.GetState(), adStateClosed);
    provider->FailOn(u"bad", DB_E_ERRORSINCOMMAND, u"Incorrect syntax near 'bad'.");
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { connection.Execute(u"bad", adExecuteNoRecords); }, &text), DB_E_ERRORSINCOMMAND);
    EXPECT_EQ(text, u"Incorrect syntax near 'bad'.");
}

TEST(AdoConnection, OpenPassesSettingsAndHidesThePassword) {
    auto provider = zvtest::ScriptedProvider::Create();
    auto installed = provider->Install();
    ZVAdoConnection c;
    c.SetMode(adModeReadWrite);
    c.SetConnectionTimeout(60);
    c.SetCursorLocation(adUseClient);
    EXPECT_EQ(c.GetState(), adStateClosed);
    EXPECT_EQ(adotest::ErrorOf([&] { c.Execute(u"SELECT 1"); }), zv::AdoErrorCode(adErrObjectClosed));
    c.Open(u"Provider=sqloledb; Data Source= h,1433; Initial Catalog = sales; User ID= u; Password= \"p;w\" ;Trusted_Connection=No",
           u"u", u"p;w", 0);
    EXPECT_EQ(c.GetState(), adStateOpen);
    ASSERT_EQ(provider->Opens().size(), 1u);
    EXPECT_EQ(provider->Opens()[0].loginTimeoutSeconds, 60);
    EXPECT_EQ(provider->Opens()[0].password, u"p;w");
    EXPECT_EQ(c.GetConnectionString().find(u"p;w"), std::u16string::npos);
    EXPECT_NE(c.GetConnectionString().find(u"Initial Catalog=sales"), std::u16string::npos);
    EXPECT_EQ(c.GetDefaultDatabase(), u"sales");
    EXPECT_EQ(adotest::ErrorOf([&] { c.Open(u"x"); }), zv::AdoErrorCode(adErrObjectOpen));
    c.SetDefaultDatabase(u"other");
    EXPECT_EQ(c.GetDefaultDatabase(), u"other");
    provider->FailCatalogSwitch(DB_E_ERRORSINCOMMAND, u"USE statement is not supported to switch between databases.");
    std::u16string text;
    EXPECT_EQ(adotest::ErrorOf([&] { c.SetDefaultDatabase(u"third"); }, &text), DB_E_ERRORSINCOMMAND);
    EXPECT_NE(text.find(u"USE statement"), std::u16string::npos);
    EXPECT_EQ(c.GetDefaultDatabase(), u"other");
    EXPECT_EQ(provider->CatalogSwitches(), (std::vector<std::u16string>{u"other", u"third"}));
    c.Close();
    EXPECT_EQ(c.GetState(), adStateClosed);
    EXPECT_EQ(provider->OpenSessions(), 0);
}

TEST(AdoConnection, OpenFailureIsRaisedAndLeavesItClosed) {
    auto provider = zvtest::ScriptedProvider::Create();
    auto installed = provider->Install();
    provider->FailOpen(E_FAIL, u"Login failed for user 'u'.");
    ZVAdoConnection c;
    std::u16string text;
    EXPECT_EQ(adotest::ErrorOf([&] { c.Open(u"Data Source=h", u"u", u"p"); }, &text), E_FAIL);
    EXPECT_EQ(text, u"Login failed for user 'u'.");
    EXPECT_EQ(c.GetState(), adStateClosed);
}

TEST(AdoConnectionString, ParsesQuotedValuesAndMasksPasswords) {
    const auto e = zv::ParseConnectionString(
        u"Provider=sqloledb; Data Source= host,1433; User ID= u; Password= \"a;b\"\"c\" ;Empty=;Key==x=1;junk;");
    std::u16string v;
    ASSERT_TRUE(zv::FindConnectionStringValue(e, u"password", v));
    EXPECT_EQ(v, u"a;b\"c");
    ASSERT_TRUE(zv::FindConnectionStringValue(e, u"UserID", v));
    EXPECT_EQ(v, u"u");
    ASSERT_TRUE(zv::FindConnectionStringValue(e, u"data source", v));
    EXPECT_EQ(v, u"host,1433");
    ASSERT_TRUE(zv::FindConnectionStringValue(e, u"Key=x", v));
    EXPECT_EQ(v, u"1");
    ASSERT_TRUE(zv::FindConnectionStringValue(e, u"Empty", v));
    EXPECT_EQ(v, u"");
    EXPECT_FALSE(zv::FindConnectionStringValue(e, u"junk", v));
    EXPECT_EQ(zv::MaskConnectionStringPassword(u"Data Source=h;Password=secret;PWD=x;User ID=u"), u"Data Source=h;User ID=u");
    EXPECT_EQ(adotest::ErrorOf([] { zv::ParseConnectionString(u"Password=\"open"); }), E_INVALIDARG);
    EXPECT_EQ(adotest::ErrorOf([] { zv::ParseConnectionString(u"Password=\"a\"b;"); }), E_INVALIDARG);
    EXPECT_EQ(zv::MaskConnectionStringPassword(u"Password=\"open"), u"");
}

}  // namespace
