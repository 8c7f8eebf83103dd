#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdoConstants.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "support/ScriptedProvider.h"

using zvtest::ResultSet;

namespace {

// Reaches the word rule of the cursor.
class WayProbe : public CZVMSSQLAzureRecordsetQuery {
public:
    static int Way(const std::u16string& sql) { return static_cast<int>(ChooseWay(sql)); }
    std::u16string SqlType(ZVAdoValue v) { return GetSQLType(std::move(v)); }
    static constexpr int kText = CZVMSSQLAzureRecordsetQuery::kText;
    static constexpr int kProcedure = CZVMSSQLAzureRecordsetQuery::kProcedure;
    static constexpr int kUnknown = CZVMSSQLAzureRecordsetQuery::kUnknown;
};

const char16_t kPeople[] = u"SELECT id, name FROM people ORDER BY id";

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        m_provider = zvtest::ScriptedProvider::Create();
        m_installed = m_provider->Install();
        CZVMSSQLAzureDatabaseConnectionInfo s;
        s.SetHostName(u"srv");
        s.SetUserName(u"u");
        s.SetUserPass(u"p");
        m_connection.Create(&s);
        m_provider->ClearStatements();
        m_provider->ExpectQuery(kPeople, ResultSet()
                                             .Column(u"id", adInteger)
                                             .Column(u"name", adVarWChar, 50)
                                             .Row({ZVAdoValue(1), ZVAdoValue(u"Ann")})
                                             .Row({ZVAdoValue(2), ZVAdoValue(u"O'Brien")})
                                             .Row({ZVAdoValue(3), ZVAdoValue(u"Zoë")}));
    }
    void TearDown() override {
        m_installed.reset();
        ZVMSSQLAzureDestroy();
    }
    std::u16string Text(CZVVariant* v) { return v ? v->GetStringValue() : u"<null>"; }

    std::shared_ptr<zvtest::ScriptedProvider> m_provider;
    std::unique_ptr<zv::ScopedDefaultProvider> m_installed;
    CZVMSSQLAzureDatabaseConnection m_connection;
};

TEST(QueryWords, OpenWayFollowsTheStatementsWords) {
    struct Case {
        const char16_t* sql;
        int way;
    } cases[] = {
        {u"select 1", WayProbe::kText},
        {u"exec sp_helpindex N'x.y'", WayProbe::kProcedure},
        {u"EXEC p; SELECT 1", WayProbe::kText},
        {u"[dbo].[people]", WayProbe::kUnknown},
        {u"-- select in a comment\nEXEC p", WayProbe::kText},
        {u"sp_executesql", WayProbe::kProcedure},  // words count wherever they occur
    };
    for (const auto& c : cases) EXPECT_EQ(WayProbe::Way(c.sql), c.way) << zv::ToUtf8(c.sql);
}

TEST_F(QueryTest, NeverOpenedCursor) {
    CZVMSSQLAzureRecordsetQuery q;
    EXPECT_EQ(q.GetEOF(), 1);
    EXPECT_EQ(q.GetBOF(), 1);
    EXPECT_EQ(q.GetRecordCount(), 0);
    EXPECT_EQ(q.GetFieldCount(), 0);
    EXPECT_EQ(q.MoveNext(), 0);
    EXPECT_EQ(q.MovePrev(), 0);
    EXPECT_EQ(q.GetFieldValue(0), nullptr);
    EXPECT_EQ(q.GetDatabaseConnection(), nullptr);
    EXPECT_EQ(q.MoveFirst(), 1);
    EXPECT_EQ(q.GetAbsolutePos(), 1);
    EXPECT_THROW(q.Create(nullptr, u"select 1", 0), CZVMSSQLAzureException);
}

TEST_F(QueryTest, WalkingAndPositions) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&m_connection, kPeople, 0);
    EXPECT_EQ(q.GetDatabaseConnection(), &m_connection);
    EXPECT_EQ(q.GetRecordCount(), 3);
    EXPECT_EQ(q.GetFieldCount(), 2);
    EXPECT_EQ(q.GetAbsolutePos(), 0);

    std::vector<std::u16string> names;
    while (!q.GetEOF()) {
        names.push_back(Text(q.GetFieldValue(u"NAME")));
        q.MoveNext();
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Ann", u"O'Brien", u"Zoë"}));
    EXPECT_EQ(q.GetFieldValue(0), nullptr);
    EXPECT_EQ(q.MoveNext(), 0);
    EXPECT_EQ(q.GetAbsolutePos(), 3);

    EXPECT_EQ(q.MoveFirst(), 1);
    EXPECT_EQ(q.MoveNext(), 1);
    EXPECT_EQ(q.MoveNext(), 1);
    EXPECT_EQ(q.GetAbsolutePos(), 3);
    EXPECT_EQ(Text(q.GetFieldValue(0)), u"3");
    EXPECT_EQ(q.MovePrev(), 1);
    EXPECT_EQ(Text(q.GetFieldValue(1)), u"O'Brien");
    EXPECT_EQ(q.GetAbsolutePos(), 2);

    // Opening again keeps the counter; a fresh cursor starts at 0.
    q.Create(&m_connection, kPeople, 0);
    EXPECT_EQ(q.GetAbsolutePos(), 2);
    CZVMSSQLAzureRecordsetQuery fresh;
    fresh.Create(&m_connection, kPeople, 0);
    EXPECT_EQ(fresh.MoveOffset(2), 1);
    EXPECT_EQ(fresh.GetAbsolutePos(), 2);
    EXPECT_EQ(Text(fresh.GetFieldValue(0)), u"3");
    q.Create(&m_connection, kPeople, 0);
    EXPECT_EQ(q.MoveOffset(2), 1);
    EXPECT_EQ(Text(q.GetFieldValue(0)), u"3");
    EXPECT_EQ(q.MoveOffset(0), 1);
    EXPECT_EQ(q.MoveOffset(4), 0);  // more than the rows: no move
    EXPECT_EQ(Text(q.GetFieldValue(0)), u"3");
    EXPECT_EQ(q.MoveOffset(3), 1);  // past the end: stops there
    EXPECT_EQ(q.GetEOF(), 1);

    // Unknown columns and positions fail with the layer's error.
    q.MoveFirst();
    try {
        q.GetFieldValue(u"missing");
        FAIL();
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
    }
    EXPECT_THROW(q.GetFieldValue(9), CZVMSSQLAzureException);
}

TEST_F(QueryTest, EmptyResultsAndStatementsWithoutResult) {
    m_provider->ExpectQuery(u"SELECT * FROM empty", ResultSet().Column(u"a", adInteger));
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&m_connection, u"SELECT * FROM empty", CZVMSSQLAzureRecordsetQuery::cadoOpenStatement);
    EXPECT_NE(q.GetEOF(), 0);
    EXPECT_EQ(q.GetFieldValue(0), nullptr);
    EXPECT_EQ(q.MoveFirst(), 1);
    EXPECT_EQ(q.GetRecordCount(), 0);
    EXPECT_EQ(q.GetFieldCount(), 1);

    // A catalog procedure that returns no result set reads as empty.
    q.Create(&m_connection, u"exec sp_helpindex N'[dbo].[noindex]'", 0);
    ASSERT_FALSE(m_provider->Statements().empty());
    EXPECT_EQ(m_provider->Statements().back().sql, u"exec sp_helpindex N'[dbo].[noindex]'");
    EXPECT_EQ(q.GetEOF(), 1);
    EXPECT_EQ(q.GetRecordCount(), 0);
    EXPECT_EQ(q.GetFieldCount(), 0);
    EXPECT_EQ(q.GetFieldValue(0), nullptr);
    EXPECT_EQ(q.MoveNext(), 0);
}

TEST_F(QueryTest, ProcedureResultsAreWalked) {
    m_provider->ExpectQuery(u"EXEC sp_helpindex N'[dbo].[people]'",
                            ResultSet()
                                .Column(u"index_name", adVarWChar, 128)
                                .Column(u"index_keys", adVarWChar, 2078)
                                .Row({ZVAdoValue(u"PK_people"), ZVAdoValue(u"id")}));
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&m_connection, u"EXEC sp_helpindex N'[dbo].[people]'", CZVMSSQLAzureRecordsetQuery::cadoOpenProcedure);
    EXPECT_EQ(m_provider->Statements().back().sql, u"EXEC sp_helpindex N'[dbo].[people]'");
    EXPECT_EQ(m_connection.GetMSSQL().GetCursorLocation(), adUseClient);
    ASSERT_EQ(q.GetRecordCount(), 1);
    EXPECT_EQ(Text(q.GetFieldValue(u"index_keys")), u"id");
}

TEST_F(QueryTest, FailuresCarryTheProvidersText) {
    m_provider->FailOn(u"SELECT broken", DB_E_ERRORSINCOMMAND, u"Invalid column name 'broken'.");
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&m_connection, kPeople, 0);
    try {
        q.Create(&m_connection, u"SELECT broken", 0);
        FAIL();
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrNumber(), -48);
        EXPECT_EQ(e.GetErrString(), u"Invalid column name 'broken'.");
        EXPECT_EQ(e.GetErrCode(), CZVMSSQLAzureException::CodeFromHResult(DB_E_ERRORSINCOMMAND));
    }
    // The previous result is closed; the cursor reads as empty.
    EXPECT_EQ(q.GetEOF(), 1);
    EXPECT_EQ(q.GetRecordCount(), 0);
    // An unknown open mode opens nothing.
    q.Create(&m_connection, kPeople, static_cast<CZVMSSQLAzureRecordsetQuery::cadoOpenEnum>(9));
    EXPECT_EQ(q.GetEOF(), 1);
}

TEST_F(QueryTest, FilterOnFetchedRows) {
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&m_connection, kPeople, 0);
    EXPECT_EQ(q.SetFilter(u"name", u"O'Brien"), 1);
    ASSERT_EQ(q.GetRecordCount(), 1);
    EXPECT_EQ(Text(q.GetFieldValue(0)), u"2");
    EXPECT_EQ(q.SetFilter(u"id > 1"), 1);
    EXPECT_EQ(q.GetRecordCount(), 2);
    EXPECT_THROW(q.SetFilter(u"id >>> 1"), CZVMSSQLAzureException);
    // Quotes in the value cannot widen the filter.
    q.SetFilter(u"name", u"x' OR name LIKE '*");
    EXPECT_EQ(q.GetRecordCount(), 0);

    const size_t before = m_provider->Statements().size();
    EXPECT_EQ(q.ClearFilter(), 1);
    EXPECT_EQ(m_provider->Statements().size(), before + 1);
    EXPECT_EQ(m_provider->Statements().back().sql, kPeople);
    EXPECT_EQ(q.GetRecordCount(), 3);
}

TEST_F(QueryTest, CopiesShareTheResultButNotTheValue) {
    auto q = std::make_unique<CZVMSSQLAzureRecordsetQuery>();
    q->Create(&m_connection, kPeople, 0);
    CZVVariant* held = q->GetFieldValue(1);
    ASSERT_NE(held, nullptr);
    CZVMSSQLAzureRecordsetQuery copy(*q);
    CZVMSSQLAzureRecordsetQuery assigned;
    assigned.Create(&m_connection, kPeople, 0);
    assigned.GetFieldValue(0);
    assigned = *q;
    q.reset();
    EXPECT_EQ(copy.GetRecordCount(), 3);
    EXPECT_EQ(Text(assigned.GetFieldValue(1)), u"Ann");
    EXPECT_EQ(copy.GetDatabaseConnection(), &m_connection);
}

TEST_F(QueryTest, ModeDefaultSetsTheSettingsCatalog) {
    CZVMSSQLAzureDatabaseConnectionInfo s;
    s.SetDatabaseName(u"Sales");
    m_connection.SetConnectionInfo(s);
    auto* kept = dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(m_connection.GetDatabaseConnectionInfo());
    kept->SetDBName(u"");
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&m_connection, kPeople, CZVMSSQLAzureRecordsetQuery::cadoOpenDefault);
    EXPECT_EQ(kept->GetDBName(), u"Sales");
}

struct ValueCase {
    const char* what;
    ZVAdoValue value;
    int type;
    int charset;  // 0: do not check
    const char16_t* text;  // null: a NULL value
};

TEST_F(QueryTest, ValuesBecomeLibraryValues) {
    ZVDecimal dec;
    ASSERT_TRUE(ZVDecimal::Parse(u"-12345678901234567890.123456789", dec));
    const ValueCase cases[] = {
        {"bigint", ZVAdoValue::FromI8(5000000000LL), dtNumber, csASCII, u"5000000000"},
        {"tinyint", ZVAdoValue::FromUI1(200), dtNumber, csASCII, u"200"},
        {"smallint", ZVAdoValue::FromI2(-32768), dtNumber, csASCII, u"-32768"},
        {"int", ZVAdoValue::FromI4(-7), dtNumber, csASCII, u"-7"},
        {"i1", ZVAdoValue::FromI1(-5), dtNumber, csASCII, u"-5"},
        {"ui8", ZVAdoValue::FromUI8(18446744073709551615ULL), dtNumber, csASCII, u"18446744073709551615"},
        {"ui4", ZVAdoValue::FromUI4(4294967295U), dtNumber, csASCII, u"4294967295"},
        {"float", ZVAdoValue::FromR8(1.5), dtNumber, 0, u"1.5"},
        {"real", ZVAdoValue::FromR4(0.25f), dtNumber, 0, u"0.25"},
        {"money", ZVAdoValue::FromCurrency(12345678), dtNumber, csASCII, u"1234.567800"},
        // the largest money value does not survive a double
        {"money max", ZVAdoValue::FromCurrency(922337203685477807LL), dtNumber, csASCII, u"92233720368547.780700"},
        {"money min", ZVAdoValue::FromCurrency(-922337203685477808LL), dtNumber, csASCII, u"-92233720368547.780800"},
        {"decimal", ZVAdoValue::FromDecimal(dec), dtNumber, 0, u"-12345678901234567890.123456789"},
        // 2024-02-29 13:45:59.997 (OLE date 45351 + time): the stored
        // milliseconds are part of the value
        {"datetime", ZVAdoValue::FromDate(45351.0 + (13 * 3600 + 45 * 60 + 59.997) / 86400.0), dtDateTime, csASCII,
         u"2024-02-29 13:45:59.997"},
        {"midnight", ZVAdoValue::FromDate(2.0), dtDateTime, csASCII, u"1900-01-01 00:00:00"},
        {"before 1899", ZVAdoValue::FromDate(-1.25), dtDateTime, csASCII, u"1899-12-29 06:00:00"},
        {"text", ZVAdoValue(u"Zoë 名"), dtString, csUTF16, u"Zoë 名"},
        {"bit on", ZVAdoValue::FromBool(true), dtString, csASCII, u"1"},
        {"bit off", ZVAdoValue::FromBool(false), dtString, csASCII, u"0"},
        {"error", ZVAdoValue::FromError(DISP_E_PARAMNOTFOUND), dtNumber, csASCII, u"0"},
        {"null", ZVAdoValue::Null(), dtBinary, 0, nullptr},
        {"empty", ZVAdoValue(), dtBinary, 0, nullptr},
    };
    CZVMSSQLAzureRecordsetQuery q;
    for (const auto& c : cases) {
        CZVVariant v = q.Value2CZV(c.value);
        EXPECT_EQ(v.GetType(), c.type) << c.what;
        if (c.charset) {
            EXPECT_EQ(v.GetCharSet(), c.charset) << c.what;
        }
        if (!c.text) {
            EXPECT_TRUE(v.IsNull()) << c.what;
        } else {
            EXPECT_FALSE(v.IsNull()) << c.what;
            EXPECT_EQ(zv::ToUtf8(v.GetStringValue()), zv::ToUtf8(c.text)) << c.what;
        }
    }
    const std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x10};
    CZVVariant b = q.Value2CZV(ZVAdoValue::FromBytes(bytes));
    EXPECT_EQ(b.GetType(), dtBinary);
    int length = 0;
    const unsigned char* data = b.GetBinary(length);
    ASSERT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(data, bytes.data(), 3), 0);
    // an empty byte array (SELECT 0x) is an empty value, not NULL
    CZVVariant empty = q.Value2CZV(ZVAdoValue::FromBytes(std::vector<std::uint8_t>{}));
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(empty.GetType(), dtBinary);
    EXPECT_EQ(empty.GetLength(), 0);
}

TEST_F(QueryTest, ColumnValuesThroughTheCursor) {
    m_provider->ExpectQuery(u"SELECT * FROM typed", ResultSet()
                                                        .Column(u"big", adBigInt)
                                                        .Column(u"flag", adBoolean)
                                                        .Column(u"nothing", adInteger)
                                                        .Row({ZVAdoValue::FromI8(5000000000LL),
                                                              ZVAdoValue::FromBool(true), ZVAdoValue::Null()}));
    CZVMSSQLAzureRecordsetQuery q;
    q.Create(&m_connection, u"SELECT * FROM typed", 0);
    CZVVariant* v = q.GetFieldValue(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetStringValue(), u"5000000000");
    EXPECT_EQ(v->GetType(), dtNumber);
    v = q.GetFieldValue(u"flag");
    EXPECT_EQ(v->GetStringValue(), u"1");
    EXPECT_EQ(v->GetType(), dtString);
    v = q.GetFieldValue(2);
    EXPECT_TRUE(v->IsNull());
    EXPECT_EQ(v->GetType(), dtBinary);
}

TEST_F(QueryTest, SqlTypeNames) {
    WayProbe p;
    EXPECT_EQ(p.SqlType(ZVAdoValue()), u"BINARY");
    EXPECT_EQ(p.SqlType(ZVAdoValue::FromI2(1)), u"SMALLINT");
    EXPECT_EQ(p.SqlType(ZVAdoValue::FromUI1(1)), u"INT");
    EXPECT_EQ(p.SqlType(ZVAdoValue::FromR8(1)), u"DOUBLE");
    EXPECT_EQ(p.SqlType(ZVAdoValue::FromCurrency(1)), u"MONEY");
    EXPECT_EQ(p.SqlType(ZVAdoValue(u"x")), u"NVARCHAR");
    EXPECT_EQ(p.SqlType(ZVAdoValue::FromI8(1)), u"BIGINT");
    EXPECT_EQ(p.SqlType(ZVAdoValue::FromBool(true)), u"");
    EXPECT_EQ(p.SqlType(ZVAdoValue::Null()), u"");
}

}  // namespace
