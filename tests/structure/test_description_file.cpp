// Description files: the shipped example, round trips of what the store layout leaves out, checks and creation order.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "StructureDescriptions.h"
#include "frame/CZVFileSerializer.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "structure/ZVDescriptionFile.h"

namespace {

using dialect_test::U8;
using namespace structure_test;
namespace zs = zv::structure;

const std::u16string kExample = zv::FromUtf8(ZV_TEST_DATA_DIR "/../../examples/shop.zvdb.json");

class DescriptionFile : public ::testing::Test {
protected:
    void SetUp() override { ZVMSSQLAzureInit(u""); }
    void TearDown() override {
        if (!path.empty()) std::remove(zv::ToUtf8(path).c_str());
        ZVMSSQLAzureDestroy();
    }
    std::u16string TempPath() {
        path = zv::FromUtf8(std::string(::testing::TempDir()) + "zv_description_" + std::to_string(getpid()) + "_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        return path;
    }
    std::u16string path;
};

TEST_F(DescriptionFile, TheShippedExampleIsValidAndCreatesReferencedTablesFirst) {
    auto db = zs::ReadDatabaseFile(kExample);
    EXPECT_TRUE(zs::CheckDatabase(*db).empty());
    std::vector<std::string> order;
    for (CZVMSSQLAzureTableInfo* t : zs::CreationOrder(*db)) order.push_back(U8(zs::SchemaOf(*t) + u"." + t->GetName()));
    EXPECT_EQ(order, (std::vector<std::string>{"crm.Customers", "sales.Orders", "sales.OrderLines"}));
    const std::string script = U8(zs::CreationScript(*db));
    EXPECT_NE(script.find("REFERENCES \"crm\".\"Customers\" ( \"id\" ) ON UPDATE NO ACTION ON DELETE CASCADE"),
              std::string::npos);
    EXPECT_NE(script.find("INDEX [IX_Placed] ON [sales].[Orders] ([placed] DESC,[customer_id]);"),
              std::string::npos);
    EXPECT_NE(script.find("PRIMARY KEY  CLUSTERED  ([order_id],[line_no])"), std::string::npos);
}

// Schemas, column kinds, index columns and key pairs are kept beside the
// description's own layout, which stores none of them.
TEST_F(DescriptionFile, WritingAndReadingGivesTheSameBatches) {
    CZVMSSQLAzureDatabaseInfo db;
    db.SetVersion(u"Microsoft SQL Server 2019 ");
    auto* parent = AddTable(db, u"Pa]r'ent", u"s'1");
    AddColumn(parent, u"id", u"INT", 0, 0, 1);
    AddColumn(parent, u"label", u"NVARCHAR", 30, 1, 0, u"(N'it''s')");
    AddIndex(parent, u"PK", {u"id"}, 1, 1);
    auto* child = AddTable(db, u"Child", u"s2");
    AddColumn(child, u"id", u"INT", 0, 0);
    AddColumn(child, u"parent_id", u"INT", 0, 1);
    auto* amount = AddColumn(child, u"amount", u"DECIMAL", 0, 1, 0, u"((1.5))");
    amount->SetSQlPrec(9);
    amount->SetSQLScale(3);
    AddIndex(child, u"PK", {u"id"}, 1, 1);
    AddIndex(child, u"IX", {u"-parent_id", u"amount"}, 0, 1);
    auto* key = AddForeignKey(child, u"FK", u"Pa]r'ent", {{u"parent_id", u"id"}});
    key->SetActionUpdate(faCascade);
    key->SetActionDelete(faSetNull);
    key->SetEnforceIntegrity(0);
    db.BindMembers();
    db.CollectObjects();
    const std::u16string before = zs::CreationScript(db);

    zs::WriteDatabaseFile(db, TempPath());
    auto back = zs::ReadDatabaseFile(path);
    EXPECT_EQ(U8(zs::CreationScript(*back)), U8(before));
    EXPECT_TRUE(zs::CheckDatabase(*back).empty());
}

TEST_F(DescriptionFile, ProblemsNameTheTableTheMemberAndTheError) {
    CZVMSSQLAzureDatabaseInfo db;
    db.SetVersion(u"Microsoft SQL Server 2019 ");
    auto* t = AddTable(db, u"T", u"dbo");
    AddColumn(t, u"maybe", u"INT", 0, 1);
    AddIndex(t, u"PK", {u"maybe"}, 1, 1);
    db.BindMembers();
    db.CollectObjects();
    const auto problems = zs::CheckDatabase(db);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(U8(zs::DescribeProblem(problems[0])), "table T, index PK: teIndexColumns (4)");
}

TEST_F(DescriptionFile, ACycleOfKeysKeepsTheListOrder) {
    CZVMSSQLAzureDatabaseInfo db;
    auto* a = AddTable(db, u"A", u"dbo");
    auto* b = AddTable(db, u"B", u"dbo");
    auto* c = AddTable(db, u"C", u"dbo");
    for (auto* t : {a, b, c}) AddColumn(t, u"id", u"INT", 0, 0);
    AddForeignKey(a, u"FK_A_B", u"B", {{u"id", u"id"}});
    AddForeignKey(b, u"FK_B_A", u"A", {{u"id", u"id"}});
    AddForeignKey(c, u"FK_C_C", u"C", {{u"id", u"id"}});
    db.BindMembers();
    std::vector<std::string> order;
    for (CZVMSSQLAzureTableInfo* t : zs::CreationOrder(db)) order.push_back(U8(t->GetName()));
    EXPECT_EQ(order, (std::vector<std::string>{"C", "A", "B"}));
}

TEST_F(DescriptionFile, AFileWithoutADatabaseIsRefused) {
    CZVFileSerializer(TempPath()).Save();
    EXPECT_THROW(zs::ReadDatabaseFile(path), CZVMSSQLAzureException);
}

}  // namespace
