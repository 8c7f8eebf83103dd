// Statements, pages, recorded keys and read values of the table-data cursor, through the scripted provider.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "data/DataTestSupport.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVOleDate.h"
#include "support/ScriptedProvider.h"

using zvtest::ColumnSpec;
using zvtest::GivenTable;
using zvtest::KeySpec;
using zvtest::OpenRecordset;
using zvtest::ResultSet;

namespace {

class ReadTest : public zvtest::ScriptedConnectionTest {
protected:
    // Integer ids from..to in one column, the other columns as text.
    static ResultSet Ids(int from, int to, int extraColumns = 0) {
        ResultSet r;
        r.Column(u"id", adInteger);
        for (int c = 0; c < extraColumns; ++c) r.Column(zv::Format(u"c%d", c), adVarWChar, 20);
        for (int i = from; i <= to; ++i) {
            std::vector<ZVAdoValue> row{ZVAdoValue(i)};
            for (int c = 0; c < extraColumns; ++c) row.push_back(ZVAdoValue(zv::Format(u"v%d", i)));
            r.Row(row);
        }
        return r;
    }

    // The parameters of the last statement, as texts, and whether each kept
    // the type it was read with.
    std::vector<std::u16string> LastParameters() const {
        std::vector<std::u16string> out;
        for (const zv::ProviderParameter& p : m_provider->Statements().back().parameters)
            out.push_back(p.value.ChangeType(VT_BSTR).GetString());
        return out;
    }
    VARTYPE LastParameterType(std::size_t i) const { return m_provider->Statements().back().parameters.at(i).value.Type(); }

    // Reads the open page to its end; returns the ids of column 0.
    static std::vector<int> Walk(CZVMSSQLAzureRecordset& rs) {
        std::vector<int> ids;
        for (; !rs.GetEOF(); rs.MoveNext()) ids.push_back(rs.GetFieldValue(0)->GetInt());
        return ids;
    }

};

TEST_F(ReadTest, SingleKeyPagesAfterTheLastKeyOfEachFullPage) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"name", u"nvarchar", 20}}, {{{u"id"}}});
    const std::u16string first = u"select top 100 * from [dbo].[t]   ORDER BY [id] ";
    // The last key goes as a parameter of the type it was read with.
    const std::u16string second = u"select top 100 * from [dbo].[t]   WHERE (([id] > ?))  ORDER BY [id] ";
    const std::u16string third = second;
    m_provider->QueueResult(Ids(1, 100, 1));
    m_provider->QueueResult(Ids(101, 200, 1));
    m_provider->QueueResult(Ids(201, 250, 1));

    CZVMSSQLAzureRecordset rs;
    std::vector<int> results, seen;
    std::vector<std::u16string> keys;
    for (int more = 1; more;) {
        more = rs.GetNextRecordset(&t, nullptr, 1);
        results.push_back(more);
        if (results.size() > 1) {
            keys.push_back(LastParameters().at(0));
            EXPECT_EQ(LastParameterType(0), VT_I4);
        }
        for (int id : Walk(rs)) seen.push_back(id);
        if (results.size() == 1) {
            EXPECT_EQ(rs.GetPagingKeyMap().at(u"id"), u"100");
        }
    }
    EXPECT_EQ(results, (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(seen.size(), 250u);
    for (int i = 0; i < 250; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    EXPECT_EQ(m_provider->StatementTexts(), (std::vector<std::u16string>{first, second, third}));
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"100", u"200"}));
    // The later pages share one prepared statement.
    int prepares = 0;
    for (const auto& s : m_provider->Statements()) prepares += s.kind == zvtest::RecordedStatement::kPrepare ? 1 : 0;
    EXPECT_EQ(prepares, 1);
}

TEST_F(ReadTest, CompositeKeyPagesWithATypedTupleConditionInKeyOrder) {
    GivenTable t(&m_connection, u"sales", u"o", {{u"a", u"int", 0, 0}, {u"b", u"nvarchar", 10, 0}, {u"n", u"int"}},
                 {{{u"a", u"b"}}});
    ResultSet page1;
    page1.Column(u"a", adInteger).Column(u"b", adVarWChar, 10).Column(u"n", adInteger);
    page1.Row({ZVAdoValue(1), ZVAdoValue(u"x"), ZVAdoValue(1)}).Row({ZVAdoValue(1), ZVAdoValue(u"it's"), ZVAdoValue(2)});
    const std::u16string first = u"select top 2 * from [sales].[o]   ORDER BY [a], [b] ";
    const std::u16string second =
        u"select top 2 * from [sales].[o]   WHERE [a] >= ? AND (([a] > ?) OR ([a] = ? AND [b] > ?))  ORDER BY "
        u"[a], [b] ";
    m_provider->ExpectQuery(first, page1);
    m_provider->ExpectQuery(second, ResultSet().Column(u"a", adInteger).Column(u"b", adVarWChar, 10).Column(u"n", adInteger));
    m_provider->SetStrict(true);

    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(2);
    EXPECT_EQ(rs.GetNextRecordset(&t, nullptr, 1), 1);
    EXPECT_EQ(rs.GetPagingColumns(), (std::vector<std::u16string>{u"a", u"b"}));
    Walk(rs);
    ASSERT_EQ(rs.GetLastKeyValues().size(), 2u);
    EXPECT_EQ(CZVVariant(rs.GetLastKeyValues()[1]).GetStringValue(), u"it's");
    EXPECT_EQ(rs.GetNextRecordset(&t, nullptr, 1), 0);
    EXPECT_EQ(m_provider->StatementTexts(), (std::vector<std::u16string>{first, second}));
    EXPECT_EQ(LastParameters(), (std::vector<std::u16string>{u"1", u"1", u"1", u"it's"}));
}

TEST_F(ReadTest, NullKeyPartsAndDescendingSortKeepEveryRowReachable) {
    // A unique index may hold a NULL part; a page after it must not compare
    // with NULL (which matches nothing) but ask for what sorts after NULL.
    GivenTable t(&m_connection, u"dbo", u"u", {{u"a", u"int"}, {u"b", u"int"}, {u"s", u"varchar", 10}},
                 {{{u"a", u"b"}, false}});
    ResultSet page;
    page.Column(u"a", adInteger).Column(u"b", adInteger).Column(u"s", adVarChar, 10);
    page.Row({ZVAdoValue::Null(), ZVAdoValue(1), ZVAdoValue::Null()}).Row({ZVAdoValue::Null(), ZVAdoValue(2), ZVAdoValue::Null()});
    m_provider->QueueResult(page);
    m_provider->QueueResult(page);
    m_provider->QueueResult(ResultSet().Column(u"a", adInteger).Column(u"b", adInteger).Column(u"s", adVarChar, 10));

    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(2);
    EXPECT_EQ(rs.GetNextRecordset(&t, nullptr, 1), 1);
    Walk(rs);
    rs.GetNextRecordset(&t, nullptr, 1);
    EXPECT_EQ(m_provider->StatementTexts().back(),
              u"select top 2 * from [dbo].[u]   WHERE (([a] IS NOT NULL) OR ([a] IS NULL AND [b] > ?))  ORDER BY [a], [b] ");
    EXPECT_EQ(LastParameters(), (std::vector<std::u16string>{u"2"}));

    // Sorted by s descending: NULLs come last there, so only NULLs follow one.
    CZVMSSQLAzureRecordset sorted;
    sorted.SetQuantizationParameters(2);
    sorted.GetNextRecordset(&t, nullptr, 1);
    ASSERT_EQ(sorted.SetSort(u"s", 0), 1);
    m_provider->QueueResult(page);
    m_provider->QueueResult(ResultSet().Column(u"a", adInteger).Column(u"b", adInteger).Column(u"s", adVarChar, 10));
    EXPECT_EQ(sorted.GetNextRecordset(&t, nullptr, 1), 1);
    EXPECT_EQ(m_provider->StatementTexts().back(),
              u"select top 2 * from [dbo].[u]   ORDER BY [s] DESC, [a], [b] ");
    Walk(sorted);
    sorted.GetNextRecordset(&t, nullptr, 1);
    EXPECT_EQ(m_provider->StatementTexts().back(),
              u"select top 2 * from [dbo].[u]   WHERE (([s] IS NULL AND [a] IS NOT NULL) OR ([s] IS NULL AND "
              u"[a] IS NULL AND [b] > ?))  ORDER BY [s] DESC, [a], [b] ");
    EXPECT_EQ(LastParameters(), (std::vector<std::u16string>{u"2"}));
}

TEST_F(ReadTest, SortedSingleKeyPagesOnSortColumnThenKey) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"x", u"int"}}, {{{u"id"}}});
    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(2);
    rs.GetNextRecordset(&t, nullptr, 0);  // binds the table and the connection
    m_provider->ClearStatements();
    ResultSet page;
    page.Column(u"id", adInteger).Column(u"x", adInteger).Row({ZVAdoValue(7), ZVAdoValue(30)}).Row({ZVAdoValue(3), ZVAdoValue(20)});
    ASSERT_EQ(rs.SetSort(u"X", 0), 1);  // reopens the whole table
    m_provider->QueueResult(page);
    m_provider->QueueResult(page);
    EXPECT_EQ(rs.GetNextRecordset(&t, nullptr, 1), 1);
    Walk(rs);
    rs.GetNextRecordset(&t, nullptr, 1);
    EXPECT_EQ(m_provider->StatementTexts(),
              (std::vector<std::u16string>{
                  u"SELECT * FROM [dbo].[t]",
                  u"select top 2 * from [dbo].[t]   ORDER BY [x] DESC, [id] ",
                  u"select top 2 * from [dbo].[t]   WHERE ((([x] < ? OR [x] IS NULL)) OR ([x] = ? AND [id] > ?))  "
                  u"ORDER BY [x] DESC, [id] "}));
    EXPECT_EQ(LastParameters(), (std::vector<std::u16string>{u"20", u"20", u"3"}));
    EXPECT_EQ(rs.SetSort(u"nope", 1), 0);
    EXPECT_EQ(rs.SetSort(5, 1), 0);
}

TEST_F(ReadTest, FiltersAreParenthesisedBeforeTheKeyCondition) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"a", u"int"}, {u"b", u"int"}}, {{{u"id"}}});
    CZVMSSQLAzureFilterInfo filter;
    auto* x = new CZVMSSQLAzureFilterItemInfo();
    x->Set(u"a", 0, CZVVariant(1, dtNumber), 0);
    auto* y = new CZVMSSQLAzureFilterItemInfo();
    y->Set(u"b", 0, CZVVariant(2, dtNumber), 1);
    filter.AddItem(x);
    filter.AddItem(y);
    m_provider->QueueResult(Ids(1, 2, 2));
    m_provider->QueueResult(Ids(3, 3, 2));
    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(2);
    EXPECT_EQ(rs.GetNextRecordset(&t, &filter, 1), 1);
    Walk(rs);
    EXPECT_EQ(rs.GetNextRecordset(&t, &filter, 1), 0);
    EXPECT_EQ(m_provider->StatementTexts(),
              (std::vector<std::u16string>{
                  u"select top 2 * from [dbo].[t]   WHERE (([a]=1) OR ([b]=2))  ORDER BY [id] ",
                  u"select top 2 * from [dbo].[t]   WHERE (([a]=1) OR ([b]=2)) AND (([id] > ?))  ORDER BY [id] "}));
}

TEST_F(ReadTest, FilterTextIsAConditionAndPagesLikeAnyFilter) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}}, {{{u"id"}}});
    CZVMSSQLAzureFilterInfo filter;
    filter.SetUseSQLQuery(1);
    filter.SetSQLQuery(u"id < 5 OR id = 9");
    m_provider->QueueResult(Ids(1, 2));
    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(2);
    EXPECT_EQ(rs.GetNextRecordset(&t, &filter, 1), 1);
    EXPECT_EQ(m_provider->StatementTexts().back(),
              u"select top 2 * from [dbo].[t]   WHERE (id < 5 OR id = 9)  ORDER BY [id] ");
    m_provider->QueueResult(ResultSet().Column(u"id", adInteger).Row({ZVAdoValue(1)}));
    rs.Create(&t, &filter, 0);
    EXPECT_EQ(m_provider->StatementTexts().back(), u"SELECT * FROM [dbo].[t] WHERE (id < 5 OR id = 9)");
    EXPECT_EQ(rs.GetRecordCount(), 1);

    // A text that is more than a condition never reaches the server.
    for (const char16_t* bad : {u"1=1); DROP TABLE t; --", u"1=1 -- rest", u"a = 'x", u"(a = 1", u"1=1 /* x */"}) {
        filter.SetSQLQuery(bad);
        const std::size_t before = m_provider->StatementTexts().size();
        EXPECT_THROW(rs.GetNextRecordset(&t, &filter, 1), CZVMSSQLAzureException) << zv::ToUtf8(bad);
        EXPECT_EQ(m_provider->StatementTexts().size(), before);
    }
    filter.SetSQLQuery(u"name = 'a;b--c' AND [x)] = 1");
    m_provider->QueueResult(Ids(1, 1));
    EXPECT_NO_THROW(rs.GetNextRecordset(&t, &filter, 0));
}

TEST_F(ReadTest, ColumnListsConvertDatetimeAndGeometry) {
    struct Case {
        std::vector<ColumnSpec> columns;
        const char16_t* statement;
    } cases[] = {
        {{{u"id", u"int"}, {u"d", u"datetime"}},
         u"SELECT [id], convert(varchar(30),[d],121) AS [d] FROM [dbo].[t]"},
        {{{u"id", u"int"}, {u"g", u"geometry"}}, u"SELECT [id], [g].STAsText() AS [g] FROM [dbo].[t]"},
        {{{u"id", u"int"}, {u"d2", u"DATETIME2"}}, u"SELECT * FROM [dbo].[t]"},
        {{{u"a]b", u"DateTime"}}, u"SELECT convert(varchar(30),[a]]b],121) AS [a]]b] FROM [dbo].[t]"},
    };
    for (const Case& c : cases) {
        GivenTable t(&m_connection, u"", u"t", c.columns);
        CZVMSSQLAzureRecordset rs;
        EXPECT_EQ(rs.GetNextRecordset(&t, nullptr, 1), 0);  // no key: the whole table at once
        EXPECT_EQ(m_provider->StatementTexts().back(), c.statement);
    }
}

TEST_F(ReadTest, UnpagedReadCountsAndCountedCreateReadsTheCount) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"x", u"int"}}, {{{u"id"}}});
    m_provider->ExpectQuery(u"SELECT * FROM [dbo].[t]", Ids(1, 7, 1));
    m_provider->ExpectQuery(u"SELECT count(*) FROM [dbo].[t]",
                            ResultSet().Column(u"", adInteger).Row({ZVAdoValue(4242)}));
    CZVMSSQLAzureRecordset rs;
    EXPECT_EQ(rs.GetNextRecordset(&t, nullptr, 0), 0);
    EXPECT_EQ(rs.GetRecordCount(), 7);
    rs.SetSort(1, 1);
    rs.Create(&t, nullptr, 1);
    EXPECT_EQ(rs.GetRecordCount(), 4242);
    EXPECT_EQ(rs.GetEOF(), 1);
    EXPECT_EQ(rs.GetFieldCount(), 2);
    EXPECT_EQ(rs.GetAbsolutePos(), 0);
}

TEST_F(ReadTest, PageSizeOneStillAdvances) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}}, {{{u"id"}}});
    m_provider->QueueResult(Ids(1, 1));
    m_provider->QueueResult(Ids(2, 2));
    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(0);  // counts as 1
    EXPECT_EQ(rs.GetNextRecordset(&t, nullptr, 1), 1);
    EXPECT_EQ(rs.GetNextRecordset(&t, nullptr, 1), 1);
    EXPECT_EQ(m_provider->StatementTexts().back(),
              u"select top 1 * from [dbo].[t]   WHERE (([id] > ?))  ORDER BY [id] ");
    EXPECT_EQ(LastParameters(), (std::vector<std::u16string>{u"1"}));
}

TEST_F(ReadTest, TextKeysKeepEmptyAndNationalValues) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"k", u"nvarchar", 10, 0}}, {{{u"k"}}});
    ResultSet page;
    page.Column(u"k", adVarWChar, 10).Row({ZVAdoValue(u"")}).Row({ZVAdoValue(u"東京")});
    m_provider->QueueResult(page);
    ResultSet empty;
    empty.Column(u"k", adVarWChar, 10).Row({ZVAdoValue(u"a")}).Row({ZVAdoValue(u"")});
    m_provider->QueueResult(empty);
    m_provider->QueueResult(ResultSet().Column(u"k", adVarWChar, 10));
    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(2);
    rs.GetNextRecordset(&t, nullptr, 1);
    Walk(rs);
    rs.GetNextRecordset(&t, nullptr, 1);
    EXPECT_EQ(m_provider->StatementTexts().back(), u"select top 2 * from [dbo].[t]   WHERE (([k] > ?))  ORDER BY [k] ");
    EXPECT_EQ(LastParameters(), (std::vector<std::u16string>{u"東京"}));
    // An empty last key is a key too: the next page must not start over.
    Walk(rs);
    rs.GetNextRecordset(&t, nullptr, 1);
    EXPECT_EQ(m_provider->StatementTexts().back(), u"select top 2 * from [dbo].[t]   WHERE (([k] > ?))  ORDER BY [k] ");
    EXPECT_EQ(LastParameters(), (std::vector<std::u16string>{u""}));
    EXPECT_EQ(LastParameterType(0), VT_BSTR);
}

TEST_F(ReadTest, WithoutAResultObjectPagingThrows) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}}, {{{u"id"}}});
    OpenRecordset rs;
    rs.DropResultObject();
    EXPECT_THROW(rs.GetNextRecordset(&t, nullptr, 1), CZVMSSQLAzureException);
    EXPECT_THROW(rs.GetEOF(), CZVMSSQLAzureException);
    EXPECT_TRUE(m_provider->StatementTexts().empty());
}

TEST_F(ReadTest, ReadingAppliesTheColumnRules) {
    GivenTable t(&m_connection, u"dbo", u"t",
                 {{u"ts", u"timestamp"}, {u"d", u"datetime"}, {u"e", u"datetime"}, {u"n", u"int"}, {u"s", u"smalldatetime"}});
    const std::vector<std::uint8_t> version{0, 0, 0, 0, 0, 0, 0x07, 0xd1};
    double when = 0;
    ASSERT_TRUE(zv::ParseOleDate(u"2011-05-04 13:07:09.120", when));
    ResultSet r;
    r.Column(u"ts", adBinary, 8).Column(u"d", adVarChar, 30).Column(u"e", adVarChar, 30).Column(u"n", adInteger)
        .Column(u"s", adDBTimeStamp);
    r.Row({ZVAdoValue::FromBytes(version), ZVAdoValue(u"2011-05-04 13:07:09.000"), ZVAdoValue(u"2011-05-04 13:07:09.997"),
           ZVAdoValue::Null(), ZVAdoValue::FromDate(when)});
    m_provider->QueueResult(r);
    CZVMSSQLAzureRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    struct Expect {
        int position;
        const char16_t* text;
        int type;
        bool null;
    } expects[] = {
        // the row version's text, typed as the column's description says
        {0, u"0x00000000000007d1", CZVMSSQLAzureFieldInfo::GetDataType(u"timestamp"), false},
        {1, u"2011-05-04 13:07:09", dtDateTime, false},
        {2, u"2011-05-04 13:07:09.997", dtDateTime, false},
        {3, u"", dtNumber, true},
        {4, u"2011-05-04 13:07:09.120", dtDateTime, false},  // an OLE date keeps its milliseconds
    };
    for (const Expect& e : expects) {
        CZVVariant* v = rs.GetFieldValue(e.position);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetStringValue(), e.text) << e.position;
        EXPECT_EQ(v->GetType(), e.type) << e.position;
        EXPECT_EQ(v->IsNull() != 0, e.null) << e.position;
    }
    EXPECT_EQ(rs.GetFieldValue(0)->GetLength(), 18);
    // By name: no column rule, the converted type stays.
    CZVVariant* byName = rs.GetFieldValue(std::u16string(u"d"));
    EXPECT_EQ(byName->GetStringValue(), u"2011-05-04 13:07:09.000");
    EXPECT_EQ(byName->GetType(), dtString);
    EXPECT_EQ(rs.GetFieldValue(std::u16string(u"n"))->GetType(), dtBinary);  // NULL: binary
    EXPECT_THROW(rs.GetFieldValue(5), CZVMSSQLAzureException);
    EXPECT_THROW(rs.GetFieldValue(std::u16string(u"nope")), CZVMSSQLAzureException);
    rs.MoveNext();
    EXPECT_EQ(rs.GetFieldValue(std::u16string(u"d"))->GetType(), dtNone);
    EXPECT_TRUE(rs.GetFieldValue(1)->IsNull());
    EXPECT_EQ(rs.GetFieldValue(1)->GetType(), dtDateTime);
}

TEST_F(ReadTest, MovesReloadTheRowAndTheModesDecideWhatIsHandedOut) {
    GivenTable t(&m_connection, u"dbo", u"t", {{u"id", u"int", 0, 0}, {u"c0", u"nvarchar", 20}});
    m_provider->QueueResult(Ids(1, 3, 1));
    OpenRecordset rs;
    rs.GetNextRecordset(&t, nullptr, 0);
    EXPECT_EQ(rs.MoveNext(), 1);
    EXPECT_EQ(CZVVariant(rs.RowBuffer()[1]).GetStringValue(), std::u16string(u"v2"));
    for (std::size_t i = 0; i < rs.RowBuffer().size(); ++i) EXPECT_TRUE(rs.AsRead()[i] == rs.RowBuffer()[i]);
    EXPECT_EQ(rs.MoveOffset(1), 1);
    EXPECT_EQ(rs.GetFieldValue(0)->GetInt(), 3);
    EXPECT_EQ(rs.MovePrev(), 1);
    EXPECT_EQ(rs.GetFieldValue(0)->GetInt(), 2);
    EXPECT_EQ(rs.MoveFirst(), 1);
    EXPECT_EQ(rs.GetFieldValue(0)->GetInt(), 1);

    rs.SetMode(CZVMSSQLAzureRecordset::emEdit);
    EXPECT_EQ(rs.MoveNext(), 0);
    EXPECT_EQ(rs.MovePrev(), 0);
    EXPECT_TRUE(rs.GetFieldValue(0)->IsNull());
    EXPECT_EQ(rs.GetFieldValue(0)->GetType(), dtNumber);
    rs.SetMode(CZVMSSQLAzureRecordset::emDelete);
    EXPECT_EQ(rs.GetFieldValue(0), nullptr);
    EXPECT_EQ(rs.GetFieldValue(std::u16string(u"id")), nullptr);
}

}  // namespace
