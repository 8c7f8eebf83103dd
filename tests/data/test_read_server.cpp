// Paging, filters, sorts and every column type of the table-data cursor against a real server.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/DataTestSupport.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "support/ServerEnv.h"

using zvtest::ColumnSpec;
using zvtest::GivenTable;
using zvtest::KeySpec;

namespace {

class ReadServerTest : public ::testing::Test {
protected:
    void SetUp() override { ZVMSSQLAzureInit(u""); }
    void TearDown() override {
        m_guards.clear();
        m_connection.reset();
        ZVMSSQLAzureDestroy();
    }

    // Creates dbo.<unique name> with the column clause, fills it with the
    // rows (each a VALUES tuple) and describes it to the recordset.
    std::unique_ptr<GivenTable> MakeTable(const zvtest::ServerEnv& env, const std::u16string& clause,
                                          const std::vector<ColumnSpec>& columns, std::vector<KeySpec> keys,
                                          const std::vector<std::u16string>& rows) {
        if (!m_connection) m_connection = zvtest::Connect(env);
        const std::u16string name = zvtest::UniqueName(u"zvread");
        m_guards.push_back(std::make_unique<zvtest::TableGuard>(*m_connection, u"dbo", name));
        m_connection->RunSQL(u"CREATE TABLE [dbo].[" + name + u"] (" + clause + u")");
        std::u16string names;
        for (const ColumnSpec& c : columns)
            if (!zv::EqualsNoCase(c.type, u"timestamp")) names += (names.empty() ? u"[" : u", [") + c.name + u"]";
        for (std::size_t i = 0; i < rows.size(); i += 200) {
            std::u16string insert = u"INSERT INTO [dbo].[" + name + u"] (" + names + u") VALUES ";
            for (std::size_t j = i; j < rows.size() && j < i + 200; ++j) insert += (j > i ? u", (" : u"(") + rows[j] + u")";
            m_connection->RunSQL(insert);
        }
        return std::make_unique<GivenTable>(m_connection.get(), u"dbo", name, columns, std::move(keys));
    }

    // Every page until GetNextRecordset says the table is finished: the
    // texts of the given columns of each row, joined by "|".
    static std::vector<std::u16string> ReadAll(CZVMSSQLAzureRecordset& rs, CZVTable* table, CZVFilterInfo* filter,
                                               std::vector<int> columns, int* pages = nullptr) {
        std::vector<std::u16string> rows;
        int more = 1, count = 0;
        while (more && count < 20) {
            more = rs.GetNextRecordset(table, filter, 1);
            ++count;
            for (; !rs.GetEOF(); rs.MoveNext()) {
                std::u16string row;
                for (int c : columns) {
                    CZVVariant* v = rs.GetFieldValue(c);
                    row += (row.empty() ? u"" : u"|") + (v->IsNull() ? std::u16string(u"NULL") : v->GetStringValue());
                }
                rows.push_back(row);
            }
        }
        if (pages) *pages = count;
        return rows;
    }

    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> m_connection;
    std::vector<std::unique_ptr<zvtest::TableGuard>> m_guards;
};

std::vector<std::u16string> Numbered(int count, std::u16string (*row)(int)) {
    std::vector<std::u16string> rows;
    for (int i = 1; i <= count; ++i) rows.push_back(row(i));
    return rows;
}

TEST_F(ReadServerTest, SingleKeyPagesSeeEveryRowOnce) {
    ZV_REQUIRE_SERVER(env);
    auto t = MakeTable(env, u"id int NOT NULL PRIMARY KEY, name nvarchar(20) NULL",
                       {{u"id", u"int", 0, 0}, {u"name", u"nvarchar", 20}}, {{{u"id"}}},
                       Numbered(250, [](int i) { return zv::Format(u"%d, N'n%d'", i, i); }));
    CZVMSSQLAzureRecordset rs;
    int pages = 0;
    const auto rows = ReadAll(rs, t.get(), nullptr, {0, 1}, &pages);
    ASSERT_EQ(rows.size(), 250u);
    for (int i = 0; i < 250; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)], zv::Format(u"%d|n%d", i + 1, i + 1));
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(rs.GetPagingKeyMap().at(u"id"), u"200");
}

TEST_F(ReadServerTest, CompositeKeyWithRepeatedFirstPartsSeesEveryRowOnce) {
    ZV_REQUIRE_SERVER(env);
    // Ten rows share each first part, and the text part makes "1_a" versus
    // "1_" + "a" style ambiguities possible: "x_1" and "x" + "_1".
    auto t = MakeTable(env, u"a int NOT NULL, b nvarchar(10) NOT NULL, n int NULL, PRIMARY KEY (a, b)",
                       {{u"a", u"int", 0, 0}, {u"b", u"nvarchar", 10, 0}, {u"n", u"int"}}, {{{u"a", u"b"}}},
                       Numbered(250, [](int i) { return zv::Format(u"%d, N'k''%03d', %d", i / 10, i % 10 * 7 % 10, i); }));
    CZVMSSQLAzureRecordset rs;
    const auto rows = ReadAll(rs, t.get(), nullptr, {2});
    std::set<std::u16string> seen(rows.begin(), rows.end());
    EXPECT_EQ(rows.size(), 250u);
    EXPECT_EQ(seen.size(), 250u);
}

TEST_F(ReadServerTest, OrFilterPagesStopAndSeeEveryMatchingRowOnce) {
    ZV_REQUIRE_SERVER(env);
    auto t = MakeTable(env, u"id int NOT NULL PRIMARY KEY, g int NULL",
                       {{u"id", u"int", 0, 0}, {u"g", u"int"}}, {{{u"id"}}},
                       Numbered(250, [](int i) { return zv::Format(u"%d, %d", i, i % 4); }));
    CZVMSSQLAzureFilterInfo filter;
    auto* zero = new CZVMSSQLAzureFilterItemInfo();
    zero->Set(u"g", 0, CZVVariant(0, dtNumber), 0);
    auto* one = new CZVMSSQLAzureFilterItemInfo();
    one->Set(u"g", 0, CZVVariant(1, dtNumber), 1);
    filter.AddItem(zero);
    filter.AddItem(one);
    CZVMSSQLAzureRecordset rs;
    int pages = 0;
    auto rows = ReadAll(rs, t.get(), &filter, {0}, &pages);
    ASSERT_EQ(rows.size(), 125u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int id = std::stoi(zv::ToUtf8(rows[i]));
        EXPECT_TRUE(id % 4 == 0 || id % 4 == 1) << id;
    }
    EXPECT_EQ(std::set<std::u16string>(rows.begin(), rows.end()).size(), 125u);
    EXPECT_EQ(pages, 2);

    // The same through the filter's own condition text.
    CZVMSSQLAzureFilterInfo text;
    text.SetUseSQLQuery(1);
    text.SetSQLQuery(u"g = 0 OR g = 1");
    CZVMSSQLAzureRecordset byText;
    EXPECT_EQ(ReadAll(byText, t.get(), &text, {0}), rows);
}

TEST_F(ReadServerTest, SortedPagesFollowTheSortAndSeeEveryRowOnce) {
    ZV_REQUIRE_SERVER(env);
    // x repeats and is NULL for some rows, so pages end inside runs of equal
    // sort values.
    auto t = MakeTable(env, u"id int NOT NULL PRIMARY KEY, x int NULL", {{u"id", u"int", 0, 0}, {u"x", u"int"}},
                       {{{u"id"}}}, Numbered(250, [](int i) {
                           return i % 9 == 0 ? zv::Format(u"%d, NULL", i) : zv::Format(u"%d, %d", i, i % 7);
                       }));
    for (int ascending : {1, 0}) {
        CZVMSSQLAzureRecordset rs;
        rs.GetNextRecordset(t.get(), nullptr, 0);
        ASSERT_EQ(rs.SetSort(u"x", ascending), 1);
        const auto rows = ReadAll(rs, t.get(), nullptr, {1, 0});
        ASSERT_EQ(rows.size(), 250u) << ascending;
        EXPECT_EQ(std::set<std::u16string>(rows.begin(), rows.end()).size(), 250u);
        // SQL Server sorts NULL first ascending and last descending.
        auto key = [](const std::u16string& row) {
            const std::u16string x = row.substr(0, row.find(u'|'));
            return x == u"NULL" ? -1 : std::stoi(zv::ToUtf8(x));
        };
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (ascending) {
                EXPECT_LE(key(rows[i - 1]), key(rows[i])) << zv::ToUtf8(rows[i]);
            } else {
                EXPECT_GE(key(rows[i - 1]), key(rows[i])) << zv::ToUtf8(rows[i]);
            }
        }
    }
}

TEST_F(ReadServerTest, TableWithoutKeyIsReadWholeAndCounted) {
    ZV_REQUIRE_SERVER(env);
    auto t = MakeTable(env, u"v int NULL", {{u"v", u"int"}}, {}, Numbered(120, [](int i) { return zv::Format(u"%d", i % 3); }));
    CZVMSSQLAzureRecordset rs;
    rs.SetQuantizationParameters(50);
    EXPECT_EQ(rs.GetNextRecordset(t.get(), nullptr, 1), 0);
    int n = 0;
    for (; !rs.GetEOF(); rs.MoveNext()) ++n;
    EXPECT_EQ(n, 120);
    EXPECT_EQ(rs.GetNextRecordset(t.get(), nullptr, 0), 0);
    EXPECT_EQ(rs.GetRecordCount(), 120);
    CZVMSSQLAzureFilterInfo filter;
    auto* two = new CZVMSSQLAzureFilterItemInfo();
    two->Set(u"v", 0, CZVVariant(2, dtNumber), 0);
    filter.AddItem(two);
    rs.Create(t.get(), &filter, 1);
    EXPECT_EQ(rs.GetRecordCount(), 40);
    rs.Create(t.get(), 0);
    EXPECT_EQ(rs.GetEOF(), 0);
}

TEST_F(ReadServerTest, LiveTableObjectPagesByTheKeyTheCatalogNames) {
    ZV_REQUIRE_SERVER(env);
    // The key comes from the catalog here, not from the test: a composite
    // primary key, and a table whose only key is a one-column unique index.
    struct Case {
        const char16_t* clause;
        std::vector<std::u16string> key;
    } cases[] = {
        {u"a int NOT NULL, b nvarchar(10) NOT NULL, n int NULL, PRIMARY KEY (a, b)", {u"a", u"b"}},
        {u"a int NULL, b nvarchar(10) NULL, n int NOT NULL, CONSTRAINT [uq_%s] UNIQUE (n)", {u"n"}},
    };
    for (const Case& c : cases) {
        const std::u16string name = zvtest::UniqueName(u"zvlive");
        auto connection = zvtest::Connect(env);
        zvtest::TableGuard guard(*connection, u"dbo", name);
        connection->RunSQL(zv::Format(u"CREATE TABLE [dbo].[%s] (", name) + zv::Format(c.clause, name) + u")");
        std::u16string insert = u"INSERT INTO [dbo].[" + name + u"] (a, b, n) VALUES ";
        for (int i = 1; i <= 50; ++i) insert += zv::Format(u"%s(%d, N'x%d', %d)", i > 1 ? u", " : u"", i / 7, i, i);
        connection->RunSQL(insert);
        CZVMSSQLAzureTable table;
        table.Create(connection->GetTableSet(), name, u"dbo", 0);
        CZVMSSQLAzureRecordset rs;
        rs.SetQuantizationParameters(7);
        const auto rows = ReadAll(rs, &table, nullptr, {2});
        EXPECT_EQ(rs.GetPagingColumns(), c.key);
        EXPECT_EQ(rows.size(), 50u);
        EXPECT_EQ(std::set<std::u16string>(rows.begin(), rows.end()).size(), 50u);
    }
}

struct TypeCase {
    const char16_t* name;
    const char16_t* type;      // the column's type as the table reports it
    const char16_t* clause;    // its clause in CREATE TABLE
    const char16_t* literal;   // the value written
    const char16_t* expected;  // the value read, as text (bytes as hex)
    const char* standInLacks;  // why the local server cannot hold it, or null
};

std::u16string Hex(CZVVariant* v) {
    int length = 0;
    const unsigned char* bytes = v->GetBinary(length);
    std::u16string out = u"0x";
    for (int i = 0; bytes && i < length; ++i) out += zv::Format(u"%02X", static_cast<unsigned>(bytes[i]));
    return out;
}

TEST_F(ReadServerTest, EveryColumnTypeReadsBackWhatWasWritten) {
    ZV_REQUIRE_SERVER(env);
    const TypeCase cases[] = {
        {u"c_bit", u"bit", u"bit", u"1", u"1", nullptr},
        {u"c_tiny", u"tinyint", u"tinyint", u"200", u"200", nullptr},
        {u"c_small", u"smallint", u"smallint", u"-300", u"-300", nullptr},
        {u"c_int", u"int", u"int", u"70000", u"70000", nullptr},
        {u"c_big", u"bigint", u"bigint", u"5000000000", u"5000000000", nullptr},
        {u"c_dec", u"decimal", u"decimal(38,10)", u"1234567890123456789012345678.0123456789",
         u"1234567890123456789012345678.0123456789", nullptr},
        {u"c_num", u"numeric", u"numeric(10,2)", u"1.5", u"1.50", nullptr},
        {u"c_money", u"money", u"money", u"922337203685477.5807", u"922337203685477.580700", nullptr},
        {u"c_smoney", u"smallmoney", u"smallmoney", u"12.3456", u"12.345600", nullptr},
        {u"c_float", u"float", u"float", u"0.1", u"0.1", nullptr},
        {u"c_real", u"real", u"real", u"0.5", u"0.5", nullptr},
        {u"c_dt", u"datetime", u"datetime", u"'2011-05-04 13:07:09.997'", u"2011-05-04 13:07:09.997", nullptr},
        {u"c_dt0", u"datetime", u"datetime", u"'2011-05-04 13:07:09'", u"2011-05-04 13:07:09", nullptr},
        {u"c_dt2", u"datetime2", u"datetime2", u"'2011-05-04 13:07:09.1234567'", u"2011-05-04 13:07:09.1234567",
         "it keeps six fraction digits, not seven"},
        {u"c_dt2us", u"datetime2", u"datetime2", u"'2011-05-04 13:07:09.123456'", u"2011-05-04 13:07:09.1234560",
         nullptr},
        {u"c_sdt", u"smalldatetime", u"smalldatetime", u"'2011-05-04 13:07'", u"2011-05-04 13:07:00", nullptr},
        {u"c_date", u"date", u"date", u"'2011-05-04'", u"2011-05-04", nullptr},
        {u"c_time", u"time", u"time", u"'13:07:09.1234567'", u"13:07:09.1234567",
         "it keeps six fraction digits, not seven"},
        {u"c_timeus", u"time", u"time", u"'13:07:09.5'", u"13:07:09.5000000", nullptr},
        {u"c_char", u"char", u"char(5)", u"'ab'", u"ab   ", nullptr},
        {u"c_vchar", u"varchar", u"varchar(20)", u"'it''s'", u"it's", nullptr},
        {u"c_nchar", u"nchar", u"nchar(3)", u"N'é'", u"é  ", nullptr},
        {u"c_nvchar", u"nvarchar", u"nvarchar(20)", u"N'東京 \U0001F600'", u"東京 \U0001F600", nullptr},
        {u"c_text", u"text", u"text", u"'long text'", u"long text", nullptr},
        {u"c_ntext", u"ntext", u"ntext", u"N'dé'", u"dé", nullptr},
        {u"c_xml", u"xml", u"xml", u"'<a>1</a>'", u"<a>1</a>", nullptr},
        {u"c_bin", u"binary", u"binary(4)", u"0x01020304", u"0x01020304", nullptr},
        {u"c_vbin", u"varbinary", u"varbinary(10)", u"0x00FF", u"0x00FF", nullptr},
        {u"c_vbmax", u"varbinary", u"varbinary(max)", u"0x0102", u"0x0102", nullptr},
        {u"c_image", u"image", u"image", u"0x0A0B", u"0x0A0B", nullptr},
        {u"c_var", u"sql_variant", u"sql_variant", u"5", u"5", nullptr},
        {u"c_geo", u"geometry", u"geometry", u"geometry::STGeomFromText('POINT (1 2)', 0)", u"POINT (1 2)",
         "it has no geometry type"},
    };
    if (!m_connection) m_connection = zvtest::Connect(env);
    std::u16string clause = u"id int NOT NULL PRIMARY KEY, ts timestamp";
    std::u16string values = u"1";
    std::vector<ColumnSpec> columns{{u"id", u"int", 0, 0}, {u"ts", u"timestamp", 0, 0}};
    std::vector<const TypeCase*> used;
    for (const TypeCase& c : cases) {
        if (c.standInLacks && zvtest::StandInLacks(*m_connection, zv::ToUtf8(c.name) + ": " + c.standInLacks)) continue;
        clause += zv::Format(u", %s %s NULL", c.name, c.clause);
        values += u", " + std::u16string(c.literal);
        columns.push_back({c.name, c.type});
        used.push_back(&c);
    }
    auto t = MakeTable(env, clause, columns, {{{u"id"}}}, {values});
    // Paged, whole by name, and filtered: each opening reads the same values.
    for (int way = 0; way < 3; ++way) {
        CZVMSSQLAzureRecordset rs;
        if (way == 0) {
            EXPECT_EQ(rs.GetNextRecordset(t.get(), nullptr, 1), 0);
        }
        if (way == 1) rs.Create(t.get(), 0);
        if (way == 2) rs.Create(t.get(), nullptr, 0);
        ASSERT_EQ(rs.GetEOF(), 0);
        CZVVariant* version = rs.GetFieldValue(1);
        EXPECT_EQ(version->GetLength(), 18) << way;
        for (std::size_t i = 0; i < used.size(); ++i) {
            const TypeCase& c = *used[i];
            CZVVariant* v = rs.GetFieldValue(static_cast<int>(i) + 2);
            ASSERT_NE(v, nullptr);
            EXPECT_FALSE(v->IsNull()) << zv::ToUtf8(c.name);
            const bool bytes = zv::EqualsNoCase(c.type, u"binary") || zv::EqualsNoCase(c.type, u"varbinary") ||
                               zv::EqualsNoCase(c.type, u"image");
            const std::u16string got = bytes ? Hex(v) : v->GetStringValue();
            EXPECT_EQ(got, c.expected) << zv::ToUtf8(c.name) << " read way " << way;
        }
    }
}

}  // namespace
