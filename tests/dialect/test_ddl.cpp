#include <gtest/gtest.h>

#include <string>

#include "ExampleDatabase.h"
#include "frame/CZVMSSQLAzureException.h"

namespace {

using namespace dialect_test;

TEST(ExampleDDL, ColumnClauses) {
    Example ex;
    const char* customers[] = {"INT IDENTITY(1,1) ", "NVARCHAR(50) NOT NULL ", "VARCHAR(30) NULL  DEFAULT 'Paris'"};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(U8(ex.customers->fields[i]->GetSQLTypeString()), customers[i]);
    const char* orders[] = {"INT IDENTITY(1,1) ", "INT NOT NULL ", "DECIMAL(10,2) NULL  DEFAULT 0",
                            "DATETIME NOT NULL  DEFAULT getdate()"};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(U8(ex.orders->fields[i]->GetSQLTypeString()), orders[i]);
}

TEST(ExampleDDL, KeyAndIndexClauses) {
    Example ex;
    EXPECT_EQ(U8(ex.customersPk->GetName()), "Customers_PK");
    EXPECT_EQ(ex.customersPk->GetClustered(), 0);
    EXPECT_EQ(U8(ex.customersPk->BuildIndexInfo()), "CONSTRAINT  [Customers_PK]  PRIMARY KEY  CLUSTERED  ([id])");
    EXPECT_EQ(ex.customersPk->GetClustered(), 1);
    EXPECT_EQ(U8(ex.ordersByDate->CreateCommandIndex()),
              " CREATE  NONCLUSTERED  INDEX [IX_Created] ON [dbo].[Orders] ([created] DESC,[customer_id]);");
    EXPECT_EQ(U8(ex.ordersCustomer->MSSQLBuildQuery()),
              "CONSTRAINT [FK_Orders_Customers] FOREIGN KEY (\"customer_id\") REFERENCES \"dbo\".\"Customers\" "
              "( \"id\" ) ON UPDATE NO ACTION ON DELETE CASCADE");
}

TEST(IndexDDL, NamesAndClauses) {
    Example ex;
    auto* unique = AddIndex(ex.orders, u"U1", {u"customer_id", u"-total"}, 0, 1);
    EXPECT_EQ(U8(unique->BuildIndexInfo()), "CONSTRAINT  [U1]  UNIQUE  NONCLUSTERED  ([customer_id],[total] DESC)");
    EXPECT_EQ(U8(unique->CreateCommandIndex()),
              " CREATE  UNIQUE  NONCLUSTERED  INDEX [U1] ON [dbo].[Orders] ([customer_id],[total] DESC);");
    unique->SetClustered(1);
    EXPECT_EQ(U8(unique->CreateCommandIndex()),
              " CREATE  UNIQUE  CLUSTERED  INDEX [U1] ON [dbo].[Orders] ([customer_id],[total] DESC);");
    ex.orders->SetTableSchema(u"");
    EXPECT_EQ(U8(unique->CreateCommandIndex()),
              " CREATE  UNIQUE  CLUSTERED  INDEX [U1] ON [Orders] ([customer_id],[total] DESC);");
    // A plain index's name is per table in SQL Server: it stays as given.
    auto* named = AddIndex(ex.orders, u"Orders_IX_A", {u"id"}, 0, 0);
    EXPECT_EQ(U8(named->GetName()), "Orders_IX_A");
    auto* inner = AddIndex(ex.orders, u"X_Orders_Y", {u"id"}, 0, 0);
    EXPECT_EQ(U8(inner->GetName()), "X_Orders_Y");
    CZVMSSQLAzureIndexInfo loose;
    loose.SetName(u"IX_A");
    EXPECT_EQ(U8(loose.GetName()), "IX_A");
}

TEST(IndexDDL, SpatialIndex) {
    Example ex;
    AddColumn(ex.customers, u"shape", u"geometry", 0, 1);
    auto* index = AddIndex(ex.customers, u"SP", {u"shape"}, 0, 0);
    EXPECT_EQ(U8(index->CreateCommandIndex()),
              " CREATE SPATIAL INDEX [SP] ON [dbo].[Customers] ([shape]) WITH ( BOUNDING_BOX = ( 0, 0, "
              "500, 200 ) );");
    // A GEOGRAPHY grid takes no bounding box: SQL Server refuses one.
    AddColumn(ex.customers, u"place", u"geography", 0, 1);
    auto* globe = AddIndex(ex.customers, u"SPG", {u"place"}, 0, 0);
    EXPECT_EQ(U8(globe->CreateCommandIndex()), " CREATE SPATIAL INDEX [SPG] ON [dbo].[Customers] ([place]);");
}

TEST(IndexDDL, HostileNamesAreEscaped) {
    Example ex;
    ex.orders->SetName(u"Or]ders");
    ex.orders->SetTableSchema(u"sch]ema");
    ex.orders->fields[1]->SetName(u"cust]; DROP TABLE x; --");
    auto* index = AddIndex(ex.orders, u"i]x", {u"cust]; DROP TABLE x; --"}, 0, 0);
    EXPECT_EQ(U8(index->CreateCommandIndex()),
              " CREATE  NONCLUSTERED  INDEX [i]]x] ON [sch]]ema].[Or]]ders] ([cust]]; DROP TABLE x; --]);");
    EXPECT_EQ(U8(index->BuildIndexInfo()),
              "CONSTRAINT  [i]]x]  UNIQUE  NONCLUSTERED  ([cust]]; DROP TABLE x; --])");

    ex.customers->SetName(u"Cu\"st");
    ex.customers->SetTableSchema(u"s\"c");
    ex.customers->fields[0]->SetName(u"i\"d");
    ex.ordersCustomer->SetName(u"FK]1");
    EXPECT_EQ(U8(ex.ordersCustomer->MSSQLBuildQuery()),
              "CONSTRAINT [FK]]1] FOREIGN KEY (\"cust]; DROP TABLE x; --\") REFERENCES \"s\"\"c\".\"Cu\"\"st\" "
              "( \"i\"\"d\" ) ON UPDATE NO ACTION ON DELETE CASCADE");
}

TEST(IndexDDL, UnknownColumnIsReportedNotWritten) {
    Example ex;
    auto* index = AddIndex(ex.orders, u"IX_Bad", {u"id", u"nosuch"}, 0, 0);
    EXPECT_THROW(index->CreateListFields(), CZVMSSQLAzureException);
    EXPECT_THROW(index->CreateCommandIndex(), CZVMSSQLAzureException);
    EXPECT_THROW(index->BuildIndexInfo(), CZVMSSQLAzureException);
    EXPECT_EQ(index->GetCorrect(), teIndexColumns);
    CZVMSSQLAzureIndexInfo loose;
    loose.fields.push_back(new CZVMSSQLAzureIndexFieldInfo(u"x", 1, 0, 0));
    EXPECT_THROW(loose.CreateListFields(), CZVMSSQLAzureException);
}

struct ParseCase {
    const char16_t* definition;
    std::vector<std::string> names;  // in entry order
};

TEST(IndexDDL, ParseIndexInfo) {
    const ParseCase cases[] = {
        {u"CREATE INDEX x ON t (a, b)", {"b", "a"}},
        {u"(\"first col\",\"second\")", {"second", "first col"}},
        {u"(x, \"a\")", {"a", "x"}},
        {u"(x, \"a,b\")", {"b", "a", "x"}},  // a comma inside quotes still separates
        {u"(\"a(b\", c)", {"c", "a(b"}},      // a parenthesis inside quotes does not end the list
        {u"a, b", {"b", "a"}},                // no parentheses at all
        {u"(a, b", {"b", "a"}},               // no closing parenthesis
        {u"", {}},
        {u"()", {}},
    };
    for (const ParseCase& c : cases) {
        CZVMSSQLAzureIndexInfo index;
        std::u16string text = c.definition;
        index.ParseIndexInfo(text);
        std::vector<std::string> got;
        for (CZVIndexFieldInfo* e : index.fields) {
            got.push_back(U8(e->FieldName));
            auto* azure = dynamic_cast<CZVMSSQLAzureIndexFieldInfo*>(e);
            ASSERT_NE(azure, nullptr);
            EXPECT_EQ(azure->GetOrder(), 1);
            EXPECT_EQ(azure->GetNULLable(), 0);
            EXPECT_EQ(azure->GetSubPart(), 0);
        }
        EXPECT_EQ(got, c.names) << U8(c.definition);
    }
}

// Key lists as sp_helpindex returns them: no parentheses around the list,
// "(-)" after a descending column.
TEST(IndexDDL, ParseIndexInfoReadsDescendingMarkers) {
    struct Case {
        const char16_t* definition;
        std::vector<std::pair<std::string, int>> entries;  // name and order, in entry order
    };
    const Case cases[] = {
        {u"col1, col2(-)", {{"col2", 0}, {"col1", 1}}},
        {u"col1(-), col2", {{"col2", 1}, {"col1", 0}}},
        {u"id", {{"id", 1}}},
        {u"created(-)", {{"created", 0}}},
        {u"(a, b(-))", {{"b", 0}, {"a", 1}}},
        {u"CREATE INDEX x ON t (a(-), b)", {{"b", 1}, {"a", 0}}},
        {u"\"x(-)\", y", {{"y", 1}, {"x(-)", 1}}},  // inside quotes it is part of the name
    };
    for (const Case& c : cases) {
        CZVMSSQLAzureIndexInfo index;
        std::u16string text = c.definition;
        index.ParseIndexInfo(text);
        std::vector<std::pair<std::string, int>> got;
        for (CZVIndexFieldInfo* e : index.fields) {
            auto* azure = dynamic_cast<CZVMSSQLAzureIndexFieldInfo*>(e);
            ASSERT_NE(azure, nullptr);
            got.emplace_back(U8(e->FieldName), azure->GetOrder());
        }
        EXPECT_EQ(got, c.entries) << U8(c.definition);
    }
}

TEST(ForeignKeyDDL, Actions) {
    CZVMSSQLAzureForeignKeyInfo key;
    EXPECT_EQ(key.GetAction(0), faCascade);
    EXPECT_EQ(key.GetAction(1), faNoAction);
    EXPECT_EQ(key.GetAction(2), faSetNull);
    EXPECT_EQ(key.GetAction(3), faSetDefault);
    EXPECT_EQ(key.GetAction(4), faNoAction);
    EXPECT_EQ(key.GetAction(99), faNoAction);
    EXPECT_EQ(U8(key.SetAction(faNoAction)), "NO ACTION");
    EXPECT_EQ(U8(key.SetAction(faNoActionAlias)), "NO ACTION");
    EXPECT_EQ(U8(key.SetAction(faCascade)), "CASCADE");
    EXPECT_EQ(U8(key.SetAction(faSetNull)), "SET NULL");
    EXPECT_EQ(U8(key.SetAction(faSetDefault)), "SET DEFAULT");
    EXPECT_EQ(U8(key.SetAction(static_cast<ForeignActions>(17))), "NO ACTION");
}

TEST(ForeignKeyDDL, ClauseRules) {
    Example ex;
    ex.ordersCustomer->SetActionUpdate(faSetDefault);
    ex.ordersCustomer->SetActionDelete(faSetNull);
    // The referenced table is named with its own schema, and without one
    // when it has none.
    ex.customers->SetTableSchema(u"sales");
    EXPECT_EQ(U8(ex.ordersCustomer->MSSQLBuildQuery()),
              "CONSTRAINT [FK_Orders_Customers] FOREIGN KEY (\"customer_id\") REFERENCES \"sales\".\"Customers\" "
              "( \"id\" ) ON UPDATE SET DEFAULT ON DELETE SET NULL");
    ex.customers->SetTableSchema(u"");
    EXPECT_EQ(U8(ex.ordersCustomer->MSSQLBuildQuery()),
              "CONSTRAINT [FK_Orders_Customers] FOREIGN KEY (\"customer_id\") REFERENCES \"Customers\" "
              "( \"id\" ) ON UPDATE SET DEFAULT ON DELETE SET NULL");
    // An unselected referenced column makes the key unwritable.
    ex.customers->fields[0]->SetSelected(0);
    EXPECT_EQ(U8(ex.ordersCustomer->MSSQLBuildQuery()), "");
    EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teForeignKeyColumns);
}

TEST(ForeignKeyDDL, UnresolvedKeysWriteNothing) {
    Example ex;
    CZVMSSQLAzureForeignKeyInfo loose;
    EXPECT_EQ(U8(loose.MSSQLBuildQuery()), "");
    auto* unknownTable = AddForeignKey(ex.orders, u"FK2", u"Nowhere", {{u"customer_id", u"id"}});
    unknownTable->BindColumns();
    EXPECT_EQ(U8(unknownTable->MSSQLBuildQuery()), "");
    auto* noPairs = AddForeignKey(ex.orders, u"FK3", u"Customers", {});
    noPairs->BindColumns();
    EXPECT_EQ(U8(noPairs->MSSQLBuildQuery()), "");
    EXPECT_EQ(noPairs->GetCorrect(), teForeignKeyColumns);
    auto* badColumn = AddForeignKey(ex.orders, u"FK4", u"Customers", {{u"customer_id", u"id"}});
    badColumn->BindColumns();
    badColumn->fields[0]->SetFieldID(u"{nosuch}");
    EXPECT_EQ(U8(badColumn->MSSQLBuildQuery()), "");
    EXPECT_EQ(badColumn->GetCorrect(), teForeignKeyColumns);
}

TEST(ForeignKeyDDL, FieldsForConstraint) {
    Example ex;
    auto* key = new CZVMSSQLAzureForeignKeyInfo();
    key->SetName(u"FK_pos");
    key->SetReferencedTable(u"customers");
    ex.orders->AddForeignKey(key);
    std::u16string own = u"2^4", ref = u"1^2";
    key->SetConstraintFields(own);
    key->SetReferencedFields(ref);
    key->SetFieldsForConstraint(ex.db.get());
    ASSERT_EQ(key->fields.size(), 2u);
    EXPECT_EQ(U8(key->fields[0]->GetFieldName()), "customer_id");
    EXPECT_EQ(U8(key->fields[0]->GetReferencedFieldName()), "id");
    EXPECT_EQ(U8(key->fields[1]->GetFieldName()), "created");
    EXPECT_EQ(U8(key->fields[1]->GetReferencedFieldName()), "name");
    EXPECT_EQ(U8(key->fields[0]->GetFieldID()), "");

    auto* uneven = new CZVMSSQLAzureForeignKeyInfo();
    uneven->SetReferencedTable(u"Customers");
    ex.orders->AddForeignKey(uneven);
    std::u16string a = u"1^2", b = u"1";
    uneven->SetConstraintFields(a);
    uneven->SetReferencedFields(b);
    EXPECT_THROW(uneven->SetFieldsForConstraint(ex.db.get()), CZVMSSQLAzureException);

    auto* outside = new CZVMSSQLAzureForeignKeyInfo();
    outside->SetReferencedTable(u"Customers");
    ex.orders->AddForeignKey(outside);
    std::u16string c = u"9", d = u"1";
    outside->SetConstraintFields(c);
    outside->SetReferencedFields(d);
    EXPECT_THROW(outside->SetFieldsForConstraint(ex.db.get()), CZVMSSQLAzureException);
}

}  // namespace
