#include <gtest/gtest.h>

#include <string>

#include "ExampleDatabase.h"
#include "model/CZVGenericInfo.h"

namespace {

using namespace dialect_test;

TEST(ExampleValidation, ExampleIsCorrect) {
    Example ex;
    EXPECT_EQ(ex.db->GetCorrect(), teNone);
    EXPECT_EQ(ex.customers->GetCorrectAll(1), teNone);
    EXPECT_EQ(ex.orders->GetCorrectAll(1), teNone);
}

// Columns described by another database system before they are created here.
TEST(ColumnValidation, Rules) {
    {
        Example ex;
        ex.db->SetGarbageSymbols(u"$#");
        auto* f = AddColumn(ex.orders, u"price$usd", u"MONEY", 0, 1);
        f->SetDbTypeSrcCur(static_cast<DBTypes>(5));
        EXPECT_EQ(f->GetCorrect(), teBadName);
    }
    {
        // An identity column must be part of a selected index.
        Example ex;
        auto* f = AddColumn(ex.orders, u"seq", u"BIGINT", 0, 0, 1);
        EXPECT_EQ(f->GetCorrect(), teAutoIncrementNotIndexed);
        auto* index = AddIndex(ex.orders, u"IX_Seq", {u"seq"}, 0, 1);
        EXPECT_EQ(f->GetCorrect(), teNone);
        index->SetSelected(0);
        EXPECT_EQ(f->GetCorrect(), teAutoIncrementNotIndexed);
        ex.orders->SetCopyStructure(0);
        EXPECT_EQ(f->GetCorrect(), teNone);
    }
    {
        // A table without indexes fails the identity rule.
        CZVMSSQLAzureTableInfo table;
        auto* f = AddColumn(&table, u"id", u"INT", 0, 0, 1);
        EXPECT_EQ(f->GetCorrect(), teAutoIncrementNotIndexed);
    }
    {
        // Required columns that are not selected.
        Example ex;
        auto* f = AddColumn(ex.orders, u"code", u"NVARCHAR", 10, 0);
        f->SetSelected(0);
        EXPECT_EQ(f->GetCorrect(), teRequiredColumnNotSelected);
        f->SetDefault(std::u16string(u"'x'"), u"");
        EXPECT_EQ(f->GetCorrect(), teNone);
        f->SetDefault(std::u16string(u""), u"");  // an empty text default is still a default
        EXPECT_EQ(f->GetCorrect(), teNone);
        f->SetDefault(static_cast<CZVVariant*>(nullptr), u"");
        EXPECT_EQ(f->GetCorrect(), teRequiredColumnNotSelected);
        ex.orders->SetOverwriteTable(1);
        EXPECT_EQ(f->GetCorrect(), teNone);
        ex.orders->SetOverwriteTable(0);
        f->SetNULLable(1);
        EXPECT_EQ(f->GetCorrect(), teNone);
    }
    {
        // Without a table: the stored result, negative values as 0.
        CZVMSSQLAzureFieldInfo f;
        f.SetName(u"a$b");
        EXPECT_EQ(f.GetCorrect(), teNone);
        f.SetCorrect(static_cast<ZVTypeErrors>(77));
        EXPECT_EQ(static_cast<int>(f.GetCorrect()), 77);
        f.SetCorrect(static_cast<ZVTypeErrors>(-3));
        EXPECT_EQ(f.GetCorrect(), teNone);
    }
}

TEST(ColumnComparison, SqlServerColumnsOnly) {
    CZVMSSQLAzureFieldInfo a, b;
    for (auto* f : {&a, &b}) {
        f->SetName(u"c");
        f->SetSQLType(u"NVARCHAR");
        f->SetSQLLength(20);
        f->SetDefault(std::u16string(u"'x'"), u"");
    }
    EXPECT_TRUE(a == b);
    b.SetSQLType(u"nvarchar");
    EXPECT_TRUE(a == b);
    b.SetSQLLength(21);
    EXPECT_TRUE(a != b);
    b.SetSQLLength(20);
    b.SetDefault(std::u16string(u"'y'"), u"");
    EXPECT_FALSE(a == b);
    b.SetDefault(std::u16string(u"'x'"), u"");
    b.SetName(u"C");
    EXPECT_FALSE(a == b);  // names compare case sensitive
    b.SetName(u"c");
    b.SetSQLTypeModifiers(u"SPARSE");
    EXPECT_FALSE(a == b);
    b.SetSQLTypeModifiers(u"");
    b.SetNULLable(0);
    EXPECT_FALSE(a == b);
    // A column of another database system is never equal.
    CZVGenericFieldInfo generic;
    generic.SetName(u"c");
    generic.SetSQLType(u"NVARCHAR");
    CZVObjectInfo& other = generic;
    EXPECT_FALSE(a == other);
    EXPECT_TRUE(a != other);
    // A copy keeps ID and data, not the table.
    Example ex;
    auto* source = static_cast<CZVMSSQLAzureFieldInfo*>(ex.customers->fields[2]);
    std::unique_ptr<CZVObjectInfo> copy(source->Clone(0));
    auto* c = static_cast<CZVMSSQLAzureFieldInfo*>(copy.get());
    EXPECT_EQ(U8(c->GetID()), U8(source->GetID()));
    EXPECT_EQ(c->GetTable(), nullptr);
    EXPECT_TRUE(*c == *source);
}

TEST(IndexValidation, Rules) {
    {
        Example ex;
        ex.orders->fields[1]->SetSelected(0);
        EXPECT_EQ(ex.ordersByDate->GetCorrect(), teIndexColumns);  // a column not selected
        ex.ordersByDate->SetSelected(0);
        EXPECT_EQ(ex.ordersByDate->GetCorrect(), teNone);
    }
    {
        Example ex;
        auto* empty = AddIndex(ex.orders, u"IX_Empty", {}, 0, 0);
        EXPECT_EQ(empty->GetCorrect(), teIndexColumns);
    }
    {
        Example ex;
        ex.db->SetGarbageSymbols(u" ");
        auto* spaced = AddIndex(ex.orders, u"IX Spaced", {u"id"}, 0, 0);
        EXPECT_EQ(spaced->GetCorrect(), teBadName);
    }
    {
        Example ex;
        AddColumn(ex.orders, u"notes", u"NTEXT", 0, 1);
        auto* onText = AddIndex(ex.orders, u"IX_Notes", {u"notes"}, 0, 0);
        EXPECT_EQ(onText->GetCorrect(), teIndexOnLargeObject);
        AddColumn(ex.orders, u"pic", u"image", 0, 1);  // exact upper-case names only
        auto* onImage = AddIndex(ex.orders, u"IX_Pic", {u"pic"}, 0, 0);
        EXPECT_EQ(onImage->GetCorrect(), teNone);
    }
    {
        Example ex;
        auto* nullablePk = AddIndex(ex.customers, u"PK2", {u"city"}, 1, 1);
        EXPECT_EQ(nullablePk->GetCorrect(), teIndexColumns);
        auto* nullableUnique = AddIndex(ex.customers, u"U_City", {u"city"}, 0, 1);
        EXPECT_EQ(nullableUnique->GetCorrect(), teNone);
    }
}

TEST(IndexValidation, UniqueNamesAcrossTheDatabase) {
    Example ex;
    // Both primary keys would be named PK without the table prefix; with it
    // they differ.
    EXPECT_EQ(ex.customersPk->GetCorrect(), teNone);
    EXPECT_EQ(ex.ordersPk->GetCorrect(), teNone);
    // Names read from SQL Server are written as they are: two equal ones
    // clash.
    ex.customersPk->SetKeepName(1);
    ex.ordersPk->SetKeepName(1);
    ex.db->CollectObjects();
    EXPECT_EQ(ex.customersPk->GetCorrect(), teNone);
    EXPECT_EQ(ex.ordersPk->GetCorrect(), teDuplicateName);
    ex.customersPk->SetSelected(0);
    EXPECT_EQ(ex.ordersPk->GetCorrect(), teNone);
    // An index that is not a primary key is compared with the foreign keys.
    auto* likeKey = AddIndex(ex.orders, u"FK_Orders_Customers", {u"id"}, 0, 0);
    likeKey->SetName(u"Orders_FK_Orders_Customers");
    ex.ordersCustomer->SetName(u"ORDERS_FK_ORDERS_CUSTOMERS");
    ex.db->CollectObjects();
    EXPECT_EQ(likeKey->GetCorrect(), teDuplicateName);
}

// Members removed after CollectObjects are left out of the uniqueness check
// instead of being read through stale pointers.
TEST(IndexValidation, RemovedMembersAfterCollectingAreSkipped) {
    Example ex;
    ex.customersPk->SetKeepName(1);
    ex.ordersPk->SetKeepName(1);
    ex.db->CollectObjects();
    EXPECT_EQ(ex.ordersPk->GetCorrect(), teDuplicateName);
    ASSERT_TRUE(ex.customers->RemoveIndex(ex.customersPk));
    EXPECT_EQ(ex.ordersPk->GetCorrect(), teNone);
    ASSERT_TRUE(ex.orders->RemoveForeignKey(ex.ordersCustomer));
    EXPECT_EQ(ex.ordersPk->GetCorrect(), teNone);
    ASSERT_TRUE(ex.db->RemoveTable(ex.customers));
    EXPECT_EQ(ex.ordersPk->GetCorrect(), teNone);
    EXPECT_EQ(ex.db->GetLiveCollectedIndexes().size(), 1u);
    EXPECT_TRUE(ex.db->GetLiveCollectedForeignKeys().empty());
}

TEST(ForeignKeyValidation, Rules) {
    {
        Example ex;
        EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teNone);
        ex.orders->fields[1]->SetSelected(0);
        EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teForeignKeyColumns);
    }
    {
        Example ex;
        static_cast<CZVMSSQLAzureFieldInfo*>(ex.orders->fields[1])->SetSQLType(u"BIGINT");
        EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teForeignKeyTypeMismatch);
        static_cast<CZVMSSQLAzureFieldInfo*>(ex.orders->fields[1])->SetSQLType(u"int");
        EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teNone);
    }
    {
        Example ex;
        ex.customersPk->SetSelected(0);
        EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teForeignKeyNoKey);
    }
    {
        Example ex;
        ex.db->SetGarbageSymbols(u"-");
        ex.ordersCustomer->SetName(u"FK-1");
        EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teBadName);
    }
    {
        // Customers -> Orders closes a cycle with Orders -> Customers: valid
        // in SQL Server, where such keys are added once both tables exist.
        Example ex;
        AddIndex(ex.orders, u"U_Cust", {u"customer_id"}, 0, 1);
        AddColumn(ex.customers, u"last_order", u"INT", 0, 1);
        auto* back = AddForeignKey(ex.customers, u"FK_Back", u"Orders", {{u"last_order", u"id"}});
        back->BindColumns();
        EXPECT_EQ(back->GetCorrect(), teNone);
        EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teNone);
    }
    {
        // A key to its own table.
        Example ex;
        AddColumn(ex.customers, u"parent", u"INT", 0, 1);
        auto* self = AddForeignKey(ex.customers, u"FK_Parent", u"Customers", {{u"parent", u"id"}});
        self->BindColumns();
        EXPECT_EQ(self->GetCorrect(), teNone);  // an employee's manager: valid
        EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teNone);
    }
    {
        // Equally named keys: the later one fails.
        Example ex;
        AddColumn(ex.customers, u"parent", u"INT", 0, 1);
        auto* first = AddForeignKey(ex.customers, u"fk1", u"Orders", {{u"parent", u"id"}});
        auto* second = AddForeignKey(ex.orders, u"FK1", u"Customers", {{u"customer_id", u"id"}});
        first->SetSelected(1);
        ex.db->BindMembers();
        ex.db->CollectObjects();
        second->SetSelected(1);
        EXPECT_EQ(first->CheckForUniqueName(), teNone);
        EXPECT_EQ(second->CheckForUniqueName(), teDuplicateName);
    }
}

TEST(TableValidation, AzureNeedsPrimaryKeyOrClusteredIndex) {
    Example azure(u"Microsoft SQL AZURE (RTM) ");
    EXPECT_EQ(azure.orders->GetCorrect(), teNone);
    azure.ordersPk->SetPrimaryKey(0);
    EXPECT_EQ(azure.orders->GetCorrect(), teNoClusteredIndex);
    azure.ordersByDate->SetClustered(1);
    EXPECT_EQ(azure.orders->GetCorrect(), teNone);

    Example onPremises;
    onPremises.ordersPk->SetPrimaryKey(0);
    EXPECT_EQ(onPremises.orders->GetCorrect(), teNone);

    CZVMSSQLAzureTableInfo loose;
    loose.SetName(u"a$b");
    EXPECT_EQ(loose.GetCorrect(), teNone);
    azure.db->SetGarbageSymbols(u"$");
    azure.orders->SetName(u"Ord$ers");
    EXPECT_EQ(azure.orders->GetCorrect(), teBadName);
}

TEST(TableValidation, WholeTableFromAnotherSystem) {
    // A table as another driver describes it: generic kind of source, one
    // column left out.
    Example ex;
    ex.orders->SetDbTypeSrcCur(static_cast<DBTypes>(3));
    ex.orders->fields[2]->SetSelected(0);  // total is nullable and has a default: allowed
    EXPECT_EQ(ex.orders->GetCorrectAll(0), teNone);
    EXPECT_EQ(ex.orders->GetCorrectAll(1), teNotSelected);
    ex.orders->fields[3]->SetSelected(0);  // created is part of a selected index
    EXPECT_EQ(ex.orders->GetCorrectAll(0), teIndexColumns);
    ex.orders->fields[2]->SetSelected(1);
    ex.orders->fields[3]->SetSelected(1);
    ex.orders->fields[1]->SetSelected(0);  // customer_id: NOT NULL, no default
    EXPECT_EQ(ex.orders->GetCorrectAll(0), teRequiredColumnNotSelected);
}

}  // namespace
