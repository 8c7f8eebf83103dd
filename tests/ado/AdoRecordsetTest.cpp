#include <gtest/gtest.h>

#include <climits>

#include "AdoTestSupport.h"

using adotest::ErrorOf;
using adotest::Text;
using zvtest::ResultSet;

namespace {

class AdoRecordset : public ::testing::Test, protected adotest::ScriptedFixture {
protected:
    void SetUp() override {
        provider->ExpectQuery(u"SELECT * FROM [dbo].[people]",
                              ResultSet()
                                  .KeyColumn(u"id", adInteger)
                                  .Column(u"Name", adVarWChar, 50)
                                  .Column(u"age", adInteger)
                                  .Column(u"born", adDBTimeStamp)
                                  .BaseTable(u"dbo", u"people")
                                  .Row({1, u"Anna", 31, ZVAdoValue::FromDate(36526.0)})    // 2000-01-01
                                  .Row({2, u"bert", 17, ZVAdoValue::FromDate(40179.5)})    // 2010-01-01 12:00
                                  .Row({3, u"Carl O'Neil", ZVAdoValue::Null(), ZVAdoValue::Null()})
                                  .Row({4, u"anders", 45, ZVAdoValue::FromDate(29221.0)}));  // 1980-01-01
        rs.Open(u"[dbo].[people]", connection, adOpenKeyset, adLockOptimistic, adCmdTable);
    }

    std::vector<std::u16string> Names() {
        std::vector<std::u16string> out;
        if (rs.GetRecordCount() == 0) return out;
        rs.MoveFirst();
        while (!rs.IsEOF()) {
            out.push_back(Text(rs, u"name"));
            rs.MoveNext();
        }
        return out;
    }

    ZVAdoRecordset rs;
};

TEST_F(AdoRecordset, OpenReadsTheWholeResult) {
    EXPECT_EQ(provider->StatementTexts(), std::vector<std::u16string>{u"SELECT * FROM [dbo].[people]"});
    EXPECT_EQ(rs.GetState(), adStateOpen);
    EXPECT_EQ(rs.GetRecordCount(), 4);
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.GetFields().GetCount(), 4);
    EXPECT_EQ(rs.GetFields().GetItem(1).GetName(), u"Name");
    EXPECT_EQ(rs.GetFields().GetItem(0).GetType(), adInteger);
    EXPECT_TRUE(rs.GetFields().GetItem(0).GetAttributes() & adFldKeyColumn);
}

TEST_F(AdoRecordset, MovesAndPositionFlags) {
    EXPECT_EQ(rs.GetFields().GetItem(u"ID").GetValue().GetI4(), 1);  // names without regard to case
    rs.MoveNext();
    EXPECT_EQ(rs.GetFields().GetItem(ZVAdoValue(u"id")).GetValue().GetI4(), 2);
    rs.MoveLast();
    EXPECT_EQ(rs.GetAbsolutePosition(), 4);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_FALSE(rs.IsBOF());
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(0).GetValue(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
    rs.Move(-2);
    EXPECT_EQ(rs.GetFields().GetItem(0).GetValue().GetI4(), 3);
    rs.Move(-10);  // stops before the first row
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(ErrorOf([&] { rs.MovePrevious(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
    rs.Move(2);
    EXPECT_EQ(rs.GetFields().GetItem(0).GetValue().GetI4(), 2);
    rs.Move(10);
    EXPECT_TRUE(rs.IsEOF());
    rs.MoveFirst();
    EXPECT_EQ(rs.GetAbsolutePosition(), 1);
    // Position arithmetic saturates instead of overflowing.
    rs.MoveNext();
    rs.Move(LONG_MAX);
    EXPECT_TRUE(rs.IsEOF());
    rs.Move(LONG_MIN);
    EXPECT_TRUE(rs.IsBOF());
    rs.Move(LONG_MAX);
    EXPECT_TRUE(rs.IsEOF());
}

TEST_F(AdoRecordset, FieldLookupFailures) {
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(u"nope"); }, &text), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_NE(text.find(u"nope"), std::u16string::npos);
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(4); }), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(-1); }), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_EQ(rs.GetFields().Find(u"AGE"), 2);
    // The in-place read fails as the field collection does, and at EOF.
    EXPECT_EQ(ErrorOf([&] { rs.GetValueRef(4); }), zv::AdoErrorCode(adErrItemNotFound));
    EXPECT_EQ(ErrorOf([&] { rs.GetValueRef(-1); }), zv::AdoErrorCode(adErrItemNotFound));
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
        for (long i = 0; i < rs.GetFields().GetCount(); ++i) EXPECT_EQ(rs.GetValueRef(i), rs.GetFields().GetItem(i).GetValue());
    EXPECT_EQ(ErrorOf([&] { rs.GetValueRef(0); }), zv::AdoErrorCode(adErrNoCurrentRecord));
}

TEST_F(AdoRecordset, FilterForms) {
    struct Case {
        const char16_t* filter;
        std::vector<std::u16string> names;
    } cases[] = {
        {u"name= 'anna'", {u"Anna"}},  // text compares without regard to case
        {u"Name = 'Carl O''Neil'", {u"Carl O'Neil"}},
        {u"age > 20", {u"Anna", u"anders"}},
        {u"age >= 31 AND age <= 45", {u"Anna", u"anders"}},
        {u"age < 31", {u"bert"}},
        {u"age <> 31", {u"bert", u"anders"}},  // NULL matches no comparison
        {u"age = NULL", {u"Carl O'Neil"}},
        {u"age <> NULL", {u"Anna", u"bert", u"anders"}},
        {u"name LIKE 'a*'", {u"Anna", u"anders"}},
        {u"name LIKE '%er%'", {u"bert", u"anders"}},
        {u"name like '*l'", {u"Carl O'Neil"}},
        {u"name LIKE 'a%s'", {u"anders"}},
        {u"(age < 20 OR age > 40) AND name LIKE 'b*'", {u"bert"}},
        {u"age < 20 OR age > 40 AND name LIKE 'b*'", {u"bert"}},  // AND binds closer than OR
        {u"age < 20 OR (age > 40 AND name LIKE 'a*')", {u"bert", u"anders"}},
        {u"[Name] = 'bert'", {u"bert"}},
        {u"born >= #2000-01-01# AND born < '2010-06-01'", {u"Anna", u"bert"}},
        {u"born = #2010-01-01 12:00:00#", {u"bert"}},
        {u"born < #1/1/2000#", {u"anders"}},
        {u"born = #1/1/2010 12:00:00#", {u"bert"}},
        {u"id = 1.0", {u"Anna"}},
        {u"id = TRUE OR id = false", {u"Anna"}},
        {u"name = 'nobody'", {}},
    };
    for (const auto& c : cases) {
        rs.SetFilter(c.filter);
        EXPECT_EQ(rs.GetFilter(), c.filter);
        EXPECT_EQ(rs.GetRecordCount(), static_cast<long>(c.names.size())) << zv::ToUtf8(c.filter);
        EXPECT_EQ(Names(), c.names) << zv::ToUtf8(c.filter);
    }
    rs.SetFilter(adFilterNone);
    EXPECT_EQ(rs.GetRecordCount(), 4);
    EXPECT_EQ(rs.GetFilter(), u"");
}

TEST_F(AdoRecordset, UnsupportedFiltersFailClearlyAndKeepThePreviousOne) {
    rs.SetFilter(u"age > 20");
    for (const char16_t* bad : {u"nosuch = 1", u"age = 'old'", u"age ! 3", u"age != 3", u"name = 'open", u"(age = 1",
                                u"age = 1 AND", u"age = 1 XOR age = 2", u"age IN (1, 2)", u"age > NULL", u"age LIKE 3",
                                u"born = #yesterday#", u"born = #13/1/2000#", u"born = #1/1/99#", u"age = 1)", u"= 3", u"name"}) {
        std::u16string text;
        EXPECT_EQ(ErrorOf([&] { rs.SetFilter(bad); }, &text), zv::AdoErrorCode(adErrInvalidArgument)) << zv::ToUtf8(bad);
        EXPECT_NE(text.find(bad), std::u16string::npos) << zv::ToUtf8(text);
    }
    EXPECT_EQ(rs.GetFilter(), u"age > 20");
    EXPECT_EQ(rs.GetRecordCount(), 2);
}

TEST_F(AdoRecordset, DeleteRunsTheRowDeleterAndDropsTheRowFromTheCursor) {
    provider->ClearStatements();
    std::vector<std::u16string> deletedNames;
    rs.SetRowDeleter([&] { deletedNames.push_back(Text(rs, u"name")); });
    rs.MoveNext();  // bert
    rs.Delete(adAffectCurrent);
    rs.Update();
    EXPECT_EQ(deletedNames, std::vector<std::u16string>{u"bert"});
    EXPECT_TRUE(provider->Statements().empty()) << "the access layer writes no statement of its own";
    EXPECT_EQ(rs.GetRecordCount(), 3);
    // The deleted row is no current row; the next move goes to the row after it.
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetItem(0).GetValue(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
    EXPECT_FALSE(rs.IsEOF());
    rs.MoveNext();
    EXPECT_EQ(Text(rs, u"name"), u"Carl O'Neil");
    EXPECT_EQ(Names(), (std::vector<std::u16string>{u"Anna", u"Carl O'Neil", u"anders"}));
    // Filters never bring a deleted row back.
    rs.SetFilter(u"name = 'bert'");
    EXPECT_EQ(rs.GetRecordCount(), 0);
    EXPECT_TRUE(rs.IsEOF() && rs.IsBOF());
}

TEST_F(AdoRecordset, AFailingRowDeleterKeepsTheRow) {
    rs.SetRowDeleter([] { throw CZVComError(DB_E_CANTLOCATEROW, u"changed since it was read"); });
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }, &text), DB_E_CANTLOCATEROW);
    EXPECT_EQ(text, u"changed since it was read");
    EXPECT_EQ(rs.GetRecordCount(), 4);  // still there
    EXPECT_EQ(rs.GetFields().GetItem(0).GetValue().GetI4(), 1);
}

TEST_F(AdoRecordset, ClosedRecordsetRefusesWork) {
    rs.Close();
    EXPECT_EQ(rs.GetState(), adStateClosed);
    const HRESULT closed = zv::AdoErrorCode(adErrObjectClosed);
    EXPECT_EQ(ErrorOf([&] { rs.MoveFirst(); }), closed);
    EXPECT_EQ(ErrorOf([&] { rs.IsEOF(); }), closed);
    EXPECT_EQ(ErrorOf([&] { rs.GetRecordCount(); }), closed);
    EXPECT_EQ(ErrorOf([&] { rs.GetFields().GetCount(); }), closed);
    EXPECT_EQ(ErrorOf([&] { rs.Close(); }), closed);
}

TEST(AdoRecordsetDelete, RefusedWithoutARowDeleterOrOnReadOnlyCursors) {
    adotest::ScriptedFixture f;
    f.provider->ExpectQuery(u"SELECT 1 AS one", ResultSet().Column(u"one", adInteger).Row({1}));
    ZVAdoRecordset rs;
    rs.Open(u"SELECT 1 AS one", f.connection, adOpenStatic, adLockOptimistic, adCmdText);
    EXPECT_EQ(ErrorOf([&] { rs.Delete(); }), zv::AdoErrorCode(adErrFeatureNotAvailable));
    int calls = 0;
    ZVAdoRecordset ro;
    ro.SetRowDeleter([&] { ++calls; });
    f.provider->ExpectQuery(u"SELECT * FROM [t]", ResultSet().Column(u"a", adInteger).Row({1}));
    ro.Open(u"t", f.connection, adOpenStatic, adLockReadOnly, adCmdTable);
    EXPECT_EQ(ErrorOf([&] { ro.Delete(); }), zv::AdoErrorCode(adErrFeatureNotAvailable));
    EXPECT_EQ(ErrorOf([&] { ro.Delete(adAffectAll); }), zv::AdoErrorCode(adErrFeatureNotAvailable));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(f.provider->StatementTexts().size(), 2u);  // nothing was sent
}

TEST(AdoRecordsetOpen, ACommandWithParametersOpensAsAClientCursor) {
    adotest::ScriptedFixture f;
    f.provider->ExpectQuery(u"SELECT a FROM t WHERE a > ?", ResultSet().Column(u"a", adDouble).Row({ZVAdoValue(0.5)}).Row(
                                                                 {ZVAdoValue(0.75)}));
    ZVAdoCommand command;
    command.SetActiveConnection(f.connection);
    command.SetCommandText(u"SELECT a FROM t WHERE a > ?");
    command.GetParameters().Append(ZVAdoParameter(u"", adDouble, adParamInput, 0, ZVAdoValue(0.30000000000000004)));
    ZVAdoRecordset rs;
    int deleted = 0;
    rs.SetRowDeleter([&] { ++deleted; });
    rs.Open(command, adOpenKeyset, adLockOptimistic);
    EXPECT_EQ(rs.GetRecordCount(), 2);
    const auto& run = f.provider->Statements().back();
    ASSERT_EQ(run.parameters.size(), 1u);
    EXPECT_EQ(run.parameters[0].value.GetR8(), 0.30000000000000004) << "the double itself, not its text";
    rs.MoveLast();
    rs.Delete();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(ErrorOf([&] { rs.Open(command); }), zv::AdoErrorCode(adErrObjectOpen));
}

TEST(AdoRecordsetOpen, TableNamesAreQuotedAndCheckedAndNoResultGivesClosed) {
    adotest::ScriptedFixture f;
    ZVAdoRecordset rs;
    rs.Open(u"[my db].[dbo].[a]]b]", f.connection, adOpenKeyset, adLockOptimistic, adCmdTable);
    EXPECT_EQ(f.provider->StatementTexts().back(), u"SELECT * FROM [my db].[dbo].[a]]b]");
    EXPECT_EQ(rs.GetState(), adStateClosed);  // scripted: no result set
    ZVAdoRecordset r2;
    r2.Open(u"dbo.t", f.connection, adOpenKeyset, adLockOptimistic, adCmdTable);
    EXPECT_EQ(f.provider->StatementTexts().back(), u"SELECT * FROM [dbo].[t]");
    ZVAdoRecordset r3;
    EXPECT_EQ(ErrorOf([&] { r3.Open(u"t; DROP TABLE x", f.connection, adOpenKeyset, adLockOptimistic, adCmdTable); }),
              zv::AdoErrorCode(adErrInvalidArgument));
    EXPECT_EQ(f.provider->StatementTexts().size(), 2u);
}

TEST(AdoRecordsetOpen, FailuresOfTheStatementAreRaisedAndLeaveItClosed) {
    adotest::ScriptedFixture f;
    f.provider->FailOn(u"SELECT * FROM nowhere", DB_E_ERRORSINCOMMAND, u"Invalid object name 'nowhere'.");
    ZVAdoRecordset rs;
    std::u16string text;
    EXPECT_EQ(ErrorOf([&] { rs.Open(u"SELECT * FROM nowhere", f.connection, adOpenStatic, adLockOptimistic, adCmdUnknown); }, &text),
              DB_E_ERRORSINCOMMAND);
    EXPECT_EQ(text, u"Invalid object name 'nowhere'.");
    EXPECT_EQ(rs.GetState(), adStateClosed);
}

TEST(AdoRecordsetOpen, EmptyResult) {
    adotest::ScriptedFixture f;
    f.provider->ExpectQuery(u"SELECT a FROM t", ResultSet().Column(u"a", adInteger));
    ZVAdoRecordset rs;
    rs.Open(u"SELECT a FROM t", f.connection);
    EXPECT_EQ(rs.GetState(), adStateOpen);
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_TRUE(rs.IsBOF());
    EXPECT_EQ(rs.GetRecordCount(), 0);
    rs.MoveFirst();  // allowed on an empty result
    EXPECT_EQ(ErrorOf([&] { rs.MoveNext(); }), zv::AdoErrorCode(adErrNoCurrentRecord));
}

TEST(AdoObjects, CopiesShareAndNullReferencesRaiseEPointer) {
    adotest::ScriptedFixture f;
    f.provider->ExpectQuery(u"q", ResultSet().Column(u"a", adInteger).Row({1}).Row({2}));
    ZVAdoRecordset a;
    ZVAdoRecordset b = a;
    a.Open(u"q", f.connection);
    EXPECT_EQ(b.GetState(), adStateOpen);
    b.MoveNext();
    EXPECT_EQ(a.GetFields().GetItem(0).GetValue().GetI4(), 2);
    ZVAdoField field = a.GetFields().GetItem(0);  // a field follows its recordset's current row
    a.MoveFirst();
    EXPECT_EQ(field.GetValue().GetI4(), 1);

    EXPECT_EQ(ErrorOf([] { ZVAdoRecordset::Null().MoveFirst(); }), E_POINTER);
    EXPECT_EQ(ErrorOf([] { ZVAdoConnection::Null().GetState(); }), E_POINTER);
    EXPECT_EQ(ErrorOf([] { ZVAdoCommand::Null().Execute(); }), E_POINTER);
    EXPECT_EQ(ErrorOf([] { ZVAdoParameter::Null().SetSize(1); }), E_POINTER);
    EXPECT_EQ(ErrorOf([&] { ZVAdoRecordset r; r.Open(u"q", ZVAdoConnection::Null()); }), E_POINTER);
    EXPECT_EQ(ErrorOf([] { ZVAdoCommand c; c.GetParameters().Append(ZVAdoParameter::Null()); }), E_POINTER);
}

}  // namespace
