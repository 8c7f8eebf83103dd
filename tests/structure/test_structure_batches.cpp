// The structure's batches by part: the whole, all but the foreign keys, the foreign keys alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StructureDescriptions.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "frame/ZVModule.h"
#include "structure/ZVStructureCreate.h"

namespace {

using dialect_test::U8;
using namespace structure_test;
namespace zs = zv::structure;

// Two schemas, a sequence, a self reference, a cycle of keys across the
// schemas, a table without keys (created first: it waits for no other),
// and a view on a view that sorts first.
class StructureBatchesTest : public ::testing::Test {
protected:
    // The order of the calls matters to the tests, which reach tables by index: People is 0,
    // Orders 1 and Notes 2. Notes is added last although it is expected first, so the expected
    // order cannot come from insertion alone.
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        db.SetVersion(u"Microsoft SQL Server 2019 ");
        ZVSequenceInfo sequence;
        sequence.schema = u"crm";
        sequence.name = u"Numbers";
        sequence.type = u"int";
        sequence.start = u"1";
        sequence.increment = u"1";
        db.GetSequences().push_back(sequence);
        auto* people = AddTable(db, u"People", u"crm");
        AddColumn(people, u"id", u"INT", 0, 0);
        AddColumn(people, u"boss", u"INT", 0, 1);
        AddColumn(people, u"last_order", u"INT", 0, 1);
        AddIndex(people, u"PK_People", {u"id"}, 1, 1);
        auto* orders = AddTable(db, u"Orders", u"sales");
        AddColumn(orders, u"id", u"INT", 0, 0);
        AddColumn(orders, u"person", u"INT", 0, 0);
        AddIndex(orders, u"PK_Orders", {u"id"}, 1, 1);
        auto* notes = AddTable(db, u"Notes", u"sales");
        AddColumn(notes, u"id", u"INT", 0, 0);
        // The keys are added once all three tables are there. FK_People_Boss comes first and so is
        // foreignKeys[0] of People, which the last test deselects.
        AddForeignKey(people, u"FK_People_Boss", u"People", {{u"boss", u"id"}});
        AddForeignKey(people, u"FK_People_LastOrder", u"Orders", {{u"last_order", u"id"}});
        AddForeignKey(orders, u"FK_Orders_People", u"People", {{u"person", u"id"}});
        // Big goes in before Totals, which it selects from, so both insertion order and name order
        // are wrong for creating them.
        AddView(u"Big", u"SELECT id FROM sales.Totals WHERE id > 1");
        AddView(u"Totals", u"SELECT id FROM sales.Orders");
        db.BindMembers();
        db.CollectObjects();
    }
    void TearDown() override { ZVMSSQLAzureDestroy(); }
    void AddView(const char16_t* name, const char16_t* select) {
        auto* view = new CZVMSSQLAzureQueryInfo();
        view->SetName(name);
        view->SetSrcName(name);
        view->SetSQL(select);
        view->SetViewSchema(u"sales");
        db.AddQuery(view);
    }
    // Keeps only the label of each batch, in the order returned, so a test can compare the
    // creation order without spelling out the SQL.
    std::vector<std::string> Whats(const zs::StructureOptions& options) {
        std::vector<std::string> out;
        for (const zs::StructureBatch& batch : zs::StructureBatches(db, options)) out.push_back(U8(batch.what));
        return out;
    }
    CZVMSSQLAzureDatabaseInfo db;
};

// One row of the table test: the two options to set and the labels expected from them, with the
// name shown when they differ.
struct PartCase {
    const char* name;
    zs::StructurePart part;
    bool withViews;
    std::vector<std::string> whats;
};

TEST_F(StructureBatchesTest, EachPartGivesItsBatchesInCreationOrder) {
    const std::vector<std::string> schemas = {"schema [crm]", "schema [sales]"};
    // People and Orders point at each other, so neither can wait for the other; they follow Notes,
    // and their keys come in batches of their own.
    const std::vector<std::string> tables = {"sequence [crm].[Numbers]", "table [sales].[Notes]",
                                             "table [crm].[People]", "table [sales].[Orders]"};
    // There is one batch per table and not per key: the two keys of People share the first, so
    // three keys make two batches.
    const std::vector<std::string> keys = {"foreign keys of [crm].[People]", "foreign keys of [sales].[Orders]"};
    const std::vector<std::string> views = {"view [sales].[Totals]", "view [sales].[Big]"};
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // The last case leaves withViews on and still expects the keys alone, so asking for the
    // foreign keys overrides the wish for views.
    const PartCase cases[] = {
        {"whole", zs::StructurePart::kWhole, true, join({schemas, tables, keys, views})},
        {"whole without views", zs::StructurePart::kWhole, false, join({schemas, tables, keys})},
        {"all but the foreign keys", zs::StructurePart::kAllButForeignKeys, true, join({schemas, tables, views})},
        {"all but the foreign keys, no views", zs::StructurePart::kAllButForeignKeys, false, join({schemas, tables})},
        {"foreign keys only", zs::StructurePart::kForeignKeysOnly, true, keys},
    };
    for (const PartCase& c : cases) {
        zs::StructureOptions options;
        options.part = c.part;
        options.withViews = c.withViews;
        EXPECT_EQ(Whats(options), c.whats) << c.name;
    }
}

// The batches of the two parts are those of the whole, statement for
// statement: a copy that runs them apart creates the same structure.
TEST_F(StructureBatchesTest, TheTwoPartsHoldTheWholesStatements) {
    // Sets only the part and leaves the other options at their defaults, so the whole and its two
    // parts are asked for under equal conditions.
    auto texts = [&](zs::StructurePart part) {
        zs::StructureOptions options;
        options.part = part;
        std::vector<std::string> out;
        for (const zs::StructureBatch& batch : zs::StructureBatches(db, options)) out.push_back(U8(batch.sql));
        return out;
    };
    std::vector<std::string> whole = texts(zs::StructurePart::kWhole);
    std::vector<std::string> parts = texts(zs::StructurePart::kAllButForeignKeys);
    const std::vector<std::string> keys = texts(zs::StructurePart::kForeignKeysOnly);
    parts.insert(parts.end(), keys.begin(), keys.end());
    // Stops the test before keys[0] is read from a list that might be empty.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_NE(keys[0].find("ALTER TABLE [crm].[People] ADD CONSTRAINT [FK_People_Boss]"), std::string::npos) << keys[0];
    EXPECT_NE(keys[0].find("[FK_People_LastOrder]"), std::string::npos) << keys[0];
    for (const std::string& batch : texts(zs::StructurePart::kAllButForeignKeys))
        EXPECT_EQ(batch.find("FOREIGN KEY"), std::string::npos) << batch;
    // In the whole the keys stand before the views, while the joined parts have them at the end.
    // Sorting removes that difference, yet a statement that is lost or given twice still fails the
    // comparison.
    std::sort(whole.begin(), whole.end());
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, whole);
}

// Only the selected tables and keys: a copy leaves out what the target has.
TEST_F(StructureBatchesTest, UnselectedTablesAndKeysAreLeftOut) {
    // Deselecting Notes takes away its table batch, but both schemas remain because People and
    // Orders still need them.
    db.tables[2]->SetSelected(0);                   // Notes
    db.tables[0]->foreignKeys[0]->SetSelected(0);  // FK_People_Boss
    db.GetSequences().clear();
    zs::StructureOptions options;
    options.withViews = false;
    // People keeps its batch of keys although one key is deselected, because FK_People_LastOrder
    // is still selected.
    EXPECT_EQ(Whats(options), (std::vector<std::string>{"schema [crm]", "schema [sales]", "table [crm].[People]",
                                                        "table [sales].[Orders]", "foreign keys of [crm].[People]",
                                                        "foreign keys of [sales].[Orders]"}));
    options.part = zs::StructurePart::kForeignKeysOnly;
    const std::vector<zs::StructureBatch> keys = zs::StructureBatches(db, options);
    // The number of batches is the same as with all keys selected, so only the SQL of the first
    // one, that of People, can show that FK_People_Boss was left out.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(U8(keys[0].sql).find("FK_People_Boss"), std::string::npos) << U8(keys[0].sql);
}

}  // namespace
