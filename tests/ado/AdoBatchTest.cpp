// Transactions, prepared re-runs, parameter arrays and later results of a
// batch, through the scripted provider.
#include <gtest/gtest.h>

#include <climits>

#include "AdoTestSupport.h"
#include "ado/ZVAdoImpl.h"

using adotest::ErrorOf;
using zvtest::RecordedStatement;
using zvtest::ResultSet;

namespace {

class AdoBatch : public ::testing::Test, protected adotest::ScriptedFixture {
protected:
    ZVAdoCommand Insert() {
        ZVAdoCommand cmd;
        cmd.SetActiveConnection(connection);
        cmd.SetCommandText(u"INSERT INTO t (id, name) VALUES (?, ?)");
        cmd.GetParameters().Append(cmd.CreateParameter(u"id", adInteger, adParamInput, 4));
        cmd.GetParameters().Append(cmd.CreateParameter(u"name", adVarWChar, adParamInput, 20));
        return cmd;
    }
};

TEST_F(AdoBatch, TransactionsBeginOnceAndEndOnce) {
    const HRESULT illegal = zv::AdoErrorCode(adErrIllegalOperation);
    EXPECT_EQ(ErrorOf([&] { connection.CommitTrans(); }), illegal);
    EXPECT_EQ(ErrorOf([&] { connection.RollbackTrans(); }), illegal);
    EXPECT_EQ(connection.BeginTrans(), 1);
    EXPECT_EQ(ErrorOf([&] { connection.BeginTrans(); }), illegal);  // no nesting, as SQL Server's providers
    EXPECT_EQ(connection.GetTransactionLevel(), 1);
    connection.CommitTrans();
    EXPECT_EQ(connection.GetTransactionLevel(), 0);
    connection.BeginTrans();
    connection.RollbackTrans();
    // Closing with an open transaction rolls it back.
    connection.BeginTrans();
    connection.Close();
    EXPECT_EQ(connection.GetTransactionLevel(), 0);
    EXPECT_EQ(provider->TransactionCalls(),
              (std::vector<std::u16string>{u"BEGIN", u"COMMIT", u"BEGIN", u"ROLLBACK", u"BEGIN", u"ROLLBACK"}));
    EXPECT_EQ(ErrorOf([&] { connection.BeginTrans(); }), zv::AdoErrorCode(adErrObjectClosed));
}

TEST_F(AdoBatch, PreparedReRunsUseOneStatementAndTheCurrentTimeout) {
    ZVAdoCommand cmd = Insert();
    const long timeouts[] = {30, 5, 0};
    for (int row = 0; row < 3; ++row) {
        cmd.SetCommandTimeout(timeouts[row]);
        cmd.GetParameters().GetItem(0).SetValue(ZVAdoValue(row));
        cmd.GetParameters().GetItem(1).SetValue(ZVAdoValue(u"x"));
        cmd.Execute(adExecuteNoRecords);
    }
    const auto& st = provider->Statements();
    ASSERT_EQ(st.size(), 4u);
    EXPECT_EQ(st[0].kind, RecordedStatement::kPrepare);
    for (int row = 0; row < 3; ++row) {
        const auto& s = st[static_cast<std::size_t>(row + 1)];
        EXPECT_EQ(s.kind, RecordedStatement::kExecutePrepared);
        EXPECT_EQ(s.statementId, st[0].statementId);  // the handle prepared once
        EXPECT_EQ(s.timeoutSeconds, timeouts[row]);
    }
}

TEST_F(AdoBatch, ArrayExecutionReportsEachSet) {
    ZVAdoCommand cmd = Insert();
    provider->FailArraySet(u"INSERT INTO t (id, name) VALUES (?, ?)", 1, DB_E_INTEGRITYVIOLATION, u"duplicate key");
    const ZVAdoArrayResult r =
        cmd.ExecuteArray({{ZVAdoValue(1), ZVAdoValue(u"a")}, {ZVAdoValue(1), ZVAdoValue(u"b")}, {ZVAdoValue(3), ZVAdoValue::Null()}});
    EXPECT_EQ(r.status, (std::vector<zv::ParamSetStatus>{zv::ParamSetStatus::kSucceeded, zv::ParamSetStatus::kFailed,
                                                         zv::ParamSetStatus::kSucceeded}));
    EXPECT_EQ(r.error, DB_E_INTEGRITYVIOLATION);
    EXPECT_EQ(r.errorText, u"duplicate key");
    EXPECT_EQ(r.rowsAffected, 2);
    const auto& st = provider->Statements();
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[1].kind, RecordedStatement::kExecuteArray);
    EXPECT_EQ(st[1].statementId, st[0].statementId);
    ASSERT_EQ(st[1].sets.size(), 3u);
    EXPECT_EQ(st[1].sets[2][0], ZVAdoValue(3));
    EXPECT_EQ(st[1].parameters[1].type, adVarWChar);  // the declared types travel as the shape
    // A set of the wrong size is refused before anything is sent.
    EXPECT_EQ(ErrorOf([&] { cmd.ExecuteArray({{ZVAdoValue(1)}}); }), zv::AdoErrorCode(adErrInvalidArgument));
    EXPECT_EQ(provider->Statements().size(), 2u);
}

// The default of the provider interface runs the sets one by one.
TEST(ProviderStatementDefault, ArrayRunsSetBySetAndGoesOnAfterAFailure) {
    struct OneByOne : zv::ProviderStatement {
        std::vector<ZVAdoValue> seen;
        zv::ProviderResult Execute(const std::vector<zv::ProviderParameter>& p, bool, long) override {
            seen.push_back(p[0].value);
            if (p[0].value == ZVAdoValue(2)) throw CZVComError(DB_E_INTEGRITYVIOLATION, u"no 2");
            return zvtest::NoResultSet(1);
        }
    } s;
    std::vector<zv::ProviderParameter> shape(1);
    const auto r = s.ExecuteArray(shape, {{ZVAdoValue(1)}, {ZVAdoValue(2)}, {ZVAdoValue(3)}}, 30);
    EXPECT_EQ(s.seen.size(), 3u);
    EXPECT_EQ(r.status[1], zv::ParamSetStatus::kFailed);
    EXPECT_EQ(r.status[2], zv::ParamSetStatus::kSucceeded);
    EXPECT_EQ(r.rowsAffected, 2);
    EXPECT_EQ(r.error, DB_E_INTEGRITYVIOLATION);
}

TEST_F(AdoBatch, NextRecordsetWalksTheLaterResults) {
    zv::ProviderResult batch = ResultSet().Column(u"a", adInteger).Row({1});
    batch.rowCounts = {1, 4};
    batch.rowsAffected = 1;
    batch.following.push_back(zvtest::NoResultSet(4));
    batch.following.push_back(ResultSet().Column(u"b", adVarWChar, 5).Row({u"x"}).Row({u"y"}));
    provider->ExpectQuery(u"batch", batch);
    long affected = 0;
    ZVAdoRecordset rs = connection.Execute(u"batch", &affected, 0);
    EXPECT_EQ(affected, 1);
    EXPECT_EQ(connection.GetLastRowCounts(), (std::vector<long>{1, 4}));
    ZVAdoRecordset counted = rs.NextRecordset(&affected);
    EXPECT_EQ(rs.GetState(), adStateClosed);
    ASSERT_FALSE(counted.IsNull());
    EXPECT_EQ(counted.GetState(), adStateClosed);  // a statement without rows
    EXPECT_EQ(affected, 4);
    ZVAdoRecordset second = counted.NextRecordset(&affected);
    ASSERT_FALSE(second.IsNull());
    EXPECT_EQ(second.GetRecordCount(), 2);
    EXPECT_EQ(second.GetFields().GetItem(u"b").GetValue(), ZVAdoValue(u"x"));
    EXPECT_TRUE(second.NextRecordset(&affected).IsNull());
    EXPECT_EQ(affected, -1);
}

TEST(AdoConnectionPassword, KeptOnlyUntilTheLoginIsDone) {
    adotest::ScriptedFixture f;  // opened with "Password= p" in the string and "p" apart
    EXPECT_EQ(f.provider->Opens().back().password, u"p");
    EXPECT_EQ(zv::ToLower(f.connection.Impl().connectionString).find(u"password"), std::u16string::npos);
    f.connection.Close();
    f.provider->FailOpen(E_FAIL, u"refused");
    f.connection.SetConnectionString(u"Data Source= h; User ID= u; Password= s3cret;");
    EXPECT_EQ(ErrorOf([&] { f.connection.Open(u"", u"u", u"s3cret"); }), E_FAIL);
    EXPECT_EQ(f.connection.Impl().connectionString.find(u"s3cret"), std::u16string::npos);
}

}  // namespace

namespace {

class AdoForwardOnly : public ::testing::Test, protected adotest::ScriptedFixture {
protected:
    void SetUp() override {
        ResultSet rows = ResultSet().Column(u"n", adInteger);
        for (int i = 1; i <= 2500; ++i) rows.Row({i});
        zv::ProviderResult batch = rows;
        batch.following.push_back(zvtest::NoResultSet(7));
        batch.following.push_back(ResultSet().Column(u"t", adVarWChar, 4).Row({u"end"}));
        provider->ExpectQuery(u"SELECT n FROM big", batch);
        rs.Open(u"SELECT n FROM big", connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    }
    ZVAdoRecordset rs;
};

TEST_F(AdoForwardOnly, StreamsForwardAndRefusesWhatItCannotDo) {
    const HRESULT refused = zv::AdoErrorCode(adErrFeatureNotAvailable);
    EXPECT_TRUE(rs.IsBOF() == false && rs.IsEOF() == false);
    rs.MoveFirst();  // still on the first row: allowed
    EXPECT_EQ(ErrorOf([&] { rs.GetRecordCount(); }), refused);
    EXPECT_EQ(ErrorOf([&] { rs.SetFilter(u"n = 1"); }), refused);
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), refused);
    EXPECT_EQ(ErrorOf([&] { rs.MoveLast(); }), refused);
    long sum = 0, rows = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        ++rows;
        sum += rs.GetValueRef(0).GetI4();
        EXPECT_EQ(rs.GetAbsolutePosition(), rows);
        if (rows == 1500) {
            EXPECT_EQ(ErrorOf([&] { rs.MovePrevious(); }), refused);
            EXPECT_EQ(ErrorOf([&] { rs.Move(-1); }), refused);
            EXPECT_EQ(ErrorOf([&] { rs.MoveFirst(); }), refused);
        }
    }
    EXPECT_EQ(rows, 2500);
    EXPECT_EQ(sum, 2500L * 2501 / 2);
    EXPECT_EQ(rs.GetRecordCount(), 2500);  // known at the end
    EXPECT_FALSE(rs.IsBOF());
    long affected = 0;
    ZVAdoRecordset counted = rs.NextRecordset(&affected);
    EXPECT_EQ(affected, 7);
    ZVAdoRecordset last = counted.NextRecordset(&affected);
    ASSERT_FALSE(last.IsNull());
    EXPECT_EQ(last.GetFields().GetItem(u"t").GetValue(), ZVAdoValue(u"end"));
    EXPECT_TRUE(last.NextRecordset().IsNull());
}

TEST_F(AdoForwardOnly, MoveForwardByCountAndOtherCursorsStayStatic) {
    rs.Move(2000);
    EXPECT_EQ(rs.GetValueRef(0).GetI4(), 2001);
    rs.Move(LONG_MAX);
    EXPECT_TRUE(rs.IsEOF());
    // Without an explicit forward-only cursor type, or on a client cursor, the result is read whole.
    ZVAdoRecordset plain;
    plain.Open(u"SELECT n FROM big", connection);
    EXPECT_EQ(plain.GetRecordCount(), 2500);
    ZVAdoRecordset client;
    client.SetCursorLocation(adUseClient);
    client.Open(u"SELECT n FROM big", connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    EXPECT_EQ(client.GetRecordCount(), 2500);
}

}  // namespace
