// Every type's hardest values read through the table recordset in small pages and written back by each insert path and by edits, compared by the server.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/CZVMSSQLAzureRecordset.h"
#include "data/LiveTableTest.h"
#include "data/RoundTripTable.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "model/CZVFieldInfo.h"
#include "structure/CZVField.h"
#include "structure/CZVMSSQLAzureTable.h"
#include "support/ServerEnv.h"

namespace {

// Copies a table of difficult values row by row through the library and lets the server count what
// differs afterwards. SetUp creates a source and a copy and opens both from the catalog. Each test
// reads pages of two rows and writes by single inserts, by one bulk insert or by edits in place.
// Differences then compares the tables on the server, so a reading error cannot hide an equal
// writing error.
class RoundTripServerTest : public zvtest::LiveTableTest {
protected:
    void SetUp() override {
        zvtest::LiveTableTest::SetUp();
        // A skip in the base class only ends the base SetUp, so without this check the code below
        // would go on without a connection.
        if (IsSkipped()) return;
        m_rt = std::make_unique<zvtest::RoundTripTable>(*m_c, zvtest::RoundTripTable::EveryType());
        m_rt->CreateSource();
        m_rt->CreateCopy();
        m_source.Create(m_c->GetTableSet(), m_rt->Source(), u"dbo", 0);
        m_copy.Create(m_c->GetTableSet(), m_rt->Copy(), u"dbo", 0);
        ASSERT_EQ(m_source.GetFieldCount(), static_cast<int>(m_rt->Columns().size() + 1));
    }
    void TearDown() override {
        // The helper was built on *m_c, so it is destroyed before the base class tears down.
        m_rt.reset();
        zvtest::LiveTableTest::TearDown();
    }

    // Reads the table through pages of two rows, calling `each` on every row.
    static int ReadInPages(CZVMSSQLAzureTable& table, const std::function<void(CZVMSSQLAzureRecordset&)>& each) {
        CZVMSSQLAzureRecordset rs;
        rs.SetQuantizationParameters(2);
        int rows = 0;
        for (int more = 1; more;) {
            // The return value says whether to ask for another page. The inner loop uses up the
            // current page first, because the next call replaces it.
            more = rs.GetNextRecordset(&table, nullptr, 1);
            for (; !rs.GetEOF(); rs.MoveNext(), ++rows) each(rs);
        }
        return rows;
    }

    std::u16string Why() { return u"columns that differ: " + m_rt->DifferingColumns(); }

    std::unique_ptr<zvtest::RoundTripTable> m_rt;
    CZVMSSQLAzureTable m_source;
    CZVMSSQLAzureTable m_copy;
};

TEST_F(RoundTripServerTest, ReadInSmallPagesAndWrittenByAddNewEveryValueComesBack) {
    CZVMSSQLAzureRecordset writer;
    writer.GetNextRecordset(&m_copy, nullptr, 0);
    const int n = m_source.GetFieldCount();
    const int rows = ReadInPages(m_source, [&](CZVMSSQLAzureRecordset& reader) {
        // A failed ASSERT leaves only this lambda, so the reader still goes through the remaining
        // rows.
        ASSERT_EQ(writer.AddNew(), 1);
        for (int i = 0; i < n; ++i) {
            m_copy.GetField(i)->GetFieldInfo()->SetSelected(1);
            ASSERT_EQ(writer.SetFieldValue(i, reader.GetFieldValue(i)), 1) << zv::ToUtf8(m_copy.GetFieldName(i));
        }
        ASSERT_EQ(writer.Update(1), 1);
    });
    EXPECT_EQ(rows, static_cast<int>(zvtest::RoundTripTable::kRows));
    EXPECT_EQ(m_rt->Differences(), u"0") << zv::ToUtf8(Why());
}

TEST_F(RoundTripServerTest, ReadInSmallPagesAndWrittenByBulkRowsEveryValueComesBack) {
    CZVMSSQLAzureRecordset writer;
    writer.GetNextRecordset(&m_copy, nullptr, 0);
    const int n = m_source.GetFieldCount();
    std::vector<std::vector<CZVVariant>> rows;
    rows.reserve(zvtest::RoundTripTable::kRows);
    ReadInPages(m_source, [&](CZVMSSQLAzureRecordset& reader) {
        rows.emplace_back(static_cast<std::size_t>(n));
        ASSERT_EQ(writer.AddBulk(rows.back().data()), 1);
        // The value is assigned into the row's own storage because the reader moves on, while the
        // bulk rows are needed until Update.
        for (int i = 0; i < n; ++i) rows.back()[static_cast<std::size_t>(i)] = *reader.GetFieldValue(i);
    });
    std::vector<CZVVariant*> list;
    for (auto& row : rows) list.push_back(row.data());
    writer.SetBulkRows(list);
    ASSERT_EQ(writer.Update(1), 1);
    // A shortened text would be listed here, so an empty list shows that every text fitted its
    // column.
    EXPECT_TRUE(writer.GetTextCuts().empty());
    EXPECT_EQ(m_rt->Differences(), u"0") << zv::ToUtf8(Why());
}

TEST_F(RoundTripServerTest, EditingOneColumnLeavesEveryOtherColumnUnchangedBitForBit) {
    m_c->RunSQL(u"INSERT INTO [dbo].[" + m_rt->Copy() + u"] SELECT * FROM [dbo].[" + m_rt->Source() + u"]");
    const int column = m_copy.GetFieldIndexByName(u"vc");
    ASSERT_GE(column, 0);
    CZVVariant edited(u"edited", dtString);
    const int rows = ReadInPages(m_copy, [&](CZVMSSQLAzureRecordset& rs) {
        ASSERT_EQ(rs.Edit(), 1);
        ASSERT_EQ(rs.SetFieldValue(column, &edited), 1);
        ASSERT_EQ(rs.Update(1), 1);
    });
    EXPECT_EQ(rows, static_cast<int>(zvtest::RoundTripTable::kRows));
    // The comparison is made on bytes, since a plain text comparison could ignore case or trailing
    // spaces.
    EXPECT_EQ(zvtest::Scalar(*m_c, u"SELECT COUNT(*) FROM [dbo].[" + m_rt->Copy() +
                                       u"] WHERE CAST(vc AS varbinary(max)) = CAST('edited' AS varbinary(max))"),
              u"5");
    // The edited column is named here to keep it out of the comparison, as it now differs in every
    // row.
    EXPECT_EQ(m_rt->Differences(u"vc"), u"0") << zv::ToUtf8(Why());
}

}  // namespace
