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
#include "structure/ZVStructureCreate.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"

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

// What a structure read from SQL Server carries beyond the description's
// own layout comes back from the file: the whole creation script is the
// same, views, sequences and the database's collation included.
TEST_F(DescriptionFile, ExactFactsSurviveTheFile) {
    CZVMSSQLAzureDatabaseInfo db;
    db.SetVersion(u"Microsoft SQL Server 2019 ");
    db.SetCollation(u"SQL_Latin1_General_CP1_CS_AS");
    ZVSequenceInfo sequence;
    sequence.schema = u"crm";
    sequence.name = u"Numbers";
    sequence.type = u"int";
    sequence.start = u"1000";
    sequence.increment = u"10";
    db.GetSequences().push_back(sequence);
    auto* people = AddTable(db, u"People", u"crm");
    auto* id = AddColumn(people, u"id", u"INT", 0, 0, 1);
    id->SetAutoIncrementStartValue(100);
    id->SetAutoIncrementStepValue(5);
    AddColumn(people, u"code", u"VARCHAR", 20, 0)->SetCollation(u"Latin1_General_CS_AS");
    AddColumn(people, u"boss", u"INT", 0, 1);
    AddColumn(people, u"twice", u"INT", 0, 1)->SetComputedDefinition(u"([boss]*(2))", 1);
    auto* number = AddColumn(people, u"number", u"INT", 0, 1);
    number->SetServerDefault(u"(NEXT VALUE FOR [crm].[Numbers])");
    number->SetDefaultName(u"DF_People_Number");
    auto* at = AddColumn(people, u"at", u"TIME", 0, 1);
    at->SetFractionDigits(3);
    auto* pk = AddIndex(people, u"PK_People", {u"id"}, 1, 1);
    pk->SetClusteredAsRead(0);
    pk->SetKeepName(1);
    auto* unique = AddIndex(people, u"UQ_People_Code", {u"code"}, 0, 1);
    unique->SetIsConstraint(1);
    auto* filtered = AddIndex(people, u"IX_People_Boss", {u"boss"}, 0, 1);
    filtered->SetFilterDefinition(u"([boss] IS NOT NULL)");
    filtered->SetIncludedColumns({u"code"});
    people->GetCheckConstraints().push_back({u"CK_People_Boss", u"([boss]>(0))", 0});
    AddForeignKey(people, u"FK_People_Boss", u"People", {{u"boss", u"id"}});
    auto* view = new CZVMSSQLAzureQueryInfo();
    view->SetName(u"Bosses");
    view->SetSrcName(u"Bosses");
    view->SetSQL(u"SELECT boss FROM crm.People");
    view->SetViewSchema(u"crm");
    db.AddQuery(view);
    db.BindMembers();
    db.CollectObjects();
    const std::u16string before = zs::StructureScript(db, {});
    for (const char* fact : {"IDENTITY(100,5)", "COLLATE Latin1_General_CS_AS", "AS (([boss]*(2))) PERSISTED",
                             "CONSTRAINT [DF_People_Number] DEFAULT (NEXT VALUE FOR [crm].[Numbers])", "TIME(3)",
                             "PRIMARY KEY  NONCLUSTERED", "CONSTRAINT  [UQ_People_Code]  UNIQUE",
                             "INCLUDE ([code]) WHERE ([boss] IS NOT NULL)", "CHECK (([boss]>(0)))",
                             "NOCHECK CONSTRAINT [CK_People_Boss]", "CREATE SEQUENCE [crm].[Numbers]",
                             "ADD CONSTRAINT [FK_People_Boss]", "CREATE VIEW [crm].[Bosses] AS (SELECT boss FROM"}) {
        EXPECT_NE(U8(before).find(fact), std::string::npos) << fact << "\n" << U8(before);
    }
    zs::WriteDatabaseFile(db, TempPath());
    auto back = zs::ReadDatabaseFile(path);
    EXPECT_EQ(U8(zs::StructureScript(*back, {})), U8(before));
    EXPECT_EQ(U8(back->GetCollation()), "SQL_Latin1_General_CP1_CS_AS");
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
