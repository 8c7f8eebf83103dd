#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ExampleDatabase.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "dialect/CZVMSSQLAzureSelectItem.h"

namespace {

using namespace dialect_test;

CZVMSSQLAzureSelectItemField* Column(const char16_t* table, const char16_t* column) {
    return new CZVMSSQLAzureSelectItemField(table, column);
}

CZVMSSQLAzureSelectItem* Item(SelectItemKind kind, const char16_t* text, const char16_t* name = u"") {
    auto* item = new CZVMSSQLAzureSelectItem(kind);
    item->text = text;
    item->name = name;
    return item;
}

CZVMSSQLAzureSelectItem* Function(const char16_t* name, std::initializer_list<SelectItem*> children, int infix = 0,
                                  int variant = 0) {
    auto* item = new CZVMSSQLAzureSelectItem(siFunction);
    item->name = name;
    item->infix = infix;
    item->variant = static_cast<std::uint8_t>(variant);
    for (SelectItem* c : children) item->AddChild(c);
    return item;
}

// A view over the example's tables, added to the example database.
struct ViewFixture : ::testing::Test {
    Example ex;
    CZVMSSQLAzureQueryInfo* view = nullptr;

    void SetUp() override {
        view = new CZVMSSQLAzureQueryInfo();
        view->SetName(u"CustomerOrders");
        view->SetSrcName(u"CustomerOrders");
        ex.db->AddQuery(view);
    }
    void Source(const char16_t* name, CZVTableInfo* table) { view->sources[name] = table->GetID(); }
};

TEST_F(ViewFixture, SimpleSelect) {
    Source(u"Customers", ex.customers);
    view->selectList.push_back(Column(u"", u"name"));
    view->fromList.push_back(Column(u"Customers", u""));
    EXPECT_EQ(U8(view->BuildQuerySQL()), "SELECT [name] FROM [Customers]");
    view->SetDistinct(2);
    EXPECT_EQ(U8(view->BuildQuerySQL()), "SELECT DISTINCT [name] FROM [Customers]");
    view->SetDistinct(1);
    EXPECT_EQ(U8(view->BuildQuerySQL()), "SELECT ALL [name] FROM [Customers]");
}

TEST_F(ViewFixture, ExampleJoinWithClauses) {
    // SELECT c.name, o.total FROM Customers c, Orders o WHERE c.id = o.customer_id ORDER BY o.total DESC
    Source(u"Customers", ex.customers);
    Source(u"Orders", ex.orders);
    ex.customers->SetName(u"CUSTOMERS_NEW");  // destination names are written
    view->selectList.push_back(Column(u"Customers", u"name"));
    view->selectList.push_back(Column(u"Orders", u"total"));
    view->fromList.push_back(Column(u"Customers", u""));
    view->fromList.push_back(Column(u"Orders", u""));
    auto* where = new CZVMSSQLAzureSelectItem();
    where->AddChild(Function(u"=", {Column(u"Customers", u"id"), Column(u"Orders", u"customer_id")}, 1));
    view->SetWhereItem(where);
    view->orderByList.push_back(Column(u"Orders", u"total"));
    view->orderByList.push_back(Item(siText, u"DESC"));
    EXPECT_EQ(U8(view->BuildQuerySQL()),
              "SELECT TOP 100 PERCENT [CUSTOMERS_NEW].[name],[Orders].[total] FROM [CUSTOMERS_NEW],[Orders] "
              "WHERE [CUSTOMERS_NEW].[id] = [Orders].[customer_id] ORDER BY  [Orders].[total] DESC");
    EXPECT_EQ(view->GetCorrect(), teNone);
}

TEST_F(ViewFixture, TopAndOrder) {
    Source(u"Customers", ex.customers);
    view->selectList.push_back(Column(u"", u"name"));
    view->fromList.push_back(Column(u"Customers", u""));
    view->orderByList.push_back(Column(u"", u"name"));
    EXPECT_EQ(U8(view->BuildQuerySQL()), "SELECT TOP 100 PERCENT [name] FROM [Customers] ORDER BY  [name]");
    view->orderByList.push_back(Item(siText, u"desc"));
    view->orderByList.push_back(Column(u"", u"city"));
    EXPECT_EQ(U8(view->BuildQuerySQL()),
              "SELECT TOP 100 PERCENT [name] FROM [Customers] ORDER BY  [name] desc, [city]");
    view->orderByList.clear();
    view->SetTop(0, 10);
    view->SetTopUnit(4);
    EXPECT_EQ(U8(view->BuildQuerySQL()), "SELECT  TOP 10 PERCENT [name] FROM [Customers]");
    view->SetTopUnit(0);
    EXPECT_EQ(U8(view->BuildQuerySQL()), "SELECT  TOP 10 [name] FROM [Customers]");
}

TEST_F(ViewFixture, GroupByHaving) {
    Source(u"Orders", ex.orders);
    view->selectList.push_back(Column(u"", u"customer_id"));
    view->selectList.push_back(Function(u"SUM", {Column(u"", u"total")}));
    view->fromList.push_back(Column(u"Orders", u""));
    view->groupByList.push_back(Column(u"", u"customer_id"));
    view->havingList.push_back(Function(u">", {Function(u"SUM", {Column(u"", u"total")}), Item(siText, u"100")}, 1));
    EXPECT_EQ(U8(view->BuildQuerySQL()),
              "SELECT [customer_id],SUM([total]) FROM [Orders] GROUP BY [customer_id] HAVING SUM([total]) > 100");
}

TEST_F(ViewFixture, UnionParts) {
    Source(u"Customers", ex.customers);
    view->selectList.push_back(Column(u"", u"name"));
    view->fromList.push_back(Column(u"Customers", u""));
    for (const char16_t* column : {u"city", u"name"}) {
        auto* part = new CZVMSSQLAzureQueryInfo();
        part->SetDatabase(ex.db.get());
        part->sources[u"Customers"] = ex.customers->GetID();
        part->selectList.push_back(Column(u"", column));
        part->fromList.push_back(Column(u"Customers", u""));
        view->unionList.push_back(new CZVMSSQLAzureSelectItemUnion(part));
    }
    EXPECT_EQ(U8(view->BuildQuerySQL()),
              "SELECT [name] FROM [Customers] UNION SELECT [city] FROM [Customers] UNION SELECT [name] FROM "
              "[Customers]");
}

TEST_F(ViewFixture, SubQueryAndConstants) {
    Source(u"Customers", ex.customers);
    auto* inner = new CZVMSSQLAzureQueryInfo();
    inner->SetDatabase(ex.db.get());
    inner->sources[u"Orders"] = ex.orders->GetID();
    inner->selectList.push_back(Function(u"COUNT", {Item(siText, u"*")}));
    inner->fromList.push_back(Column(u"Orders", u""));
    auto* sub = new CZVMSSQLAzureSelectItemSubQuery(inner);
    view->selectList.push_back(sub);
    view->selectList.push_back(Column(u"", u"NO"));
    view->selectList.push_back(Item(siString, u"it's \"quoted\""));
    view->fromList.push_back(Column(u"Customers", u""));
    // The string keeps its quotes: doubled single quotes, double quotes as they are.
    EXPECT_EQ(U8(view->BuildQuerySQL()),
              "SELECT (SELECT COUNT(*) FROM [Orders]),0,'it''s \"quoted\"' FROM [Customers]");
    // The NO column became a text item.
    EXPECT_EQ(view->selectList[1]->kind, siText);
    std::unique_ptr<CZVObjectInfo> copy(view->Clone(0));
    auto* cloned = dynamic_cast<CZVMSSQLAzureQueryInfo*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(U8(cloned->BuildQuerySQL()),
              "SELECT (SELECT COUNT(*) FROM [Orders]),0,'it''s \"quoted\"' FROM [Customers]");
}

TEST_F(ViewFixture, DoubleQuotedTextBecomesLiteral) {
    Source(u"Customers", ex.customers);
    view->selectList.push_back(Column(u"", u"name"));
    view->fromList.push_back(Column(u"Customers", u""));
    auto* where = new CZVMSSQLAzureSelectItem();
    where->AddChild(Function(u"=", {Column(u"", u"city"), Item(siText, u"\"Rome\"")}, 1));
    view->SetWhereItem(where);
    EXPECT_EQ(U8(view->BuildQuerySQL()), "SELECT [name] FROM [Customers] WHERE [city] = 'Rome'");
}

TEST_F(ViewFixture, HostileNamesAreEscaped) {
    ex.customers->SetName(u"Cu]st");
    ex.customers->fields[1]->SetName(u"na]me\"x");
    Source(u"Customers", ex.customers);
    view->selectList.push_back(Column(u"Customers", u"name"));
    view->fromList.push_back(Column(u"Customers", u""));
    EXPECT_EQ(U8(view->BuildQuerySQL()), "SELECT [Cu]]st].[na]]me\"x] FROM [Cu]]st]");
}

struct ItemCase {
    SelectItem* (*make)();
    const char* expected;
};

TEST(SelectItemBuild, Kinds) {
    const ItemCase cases[] = {
        {[]() -> SelectItem* { return Item(siText, u"  a + b  "); }, "a + b"},
        {[]() -> SelectItem* { return Item(siTextAlt, u"x"); }, "x"},
        {[]() -> SelectItem* { return Item(siString, u"abc"); }, "'abc'"},
        {[]() -> SelectItem* { return Item(siString, u"O'Neil'; DROP TABLE t; --"); }, "'O''Neil''; DROP TABLE t; --'"},
        {[]() -> SelectItem* { return Item(siString, u"\u041c\u0438\u0440"); }, "N'\xd0\x9c\xd0\xb8\xd1\x80'"},
        {[]() -> SelectItem* { return Item(siDate, u"#12/31/2009#"); }, "'20091231'"},
        {[]() -> SelectItem* { return Item(siDate, u"#12/31/2009 10:20:30#"); }, "'20091231 10:20:30'"},
        {[]() -> SelectItem* { return Item(siDate, u"#1/2/2009#"); }, "'20090102'"},
        {[]() -> SelectItem* { return Item(siDate, u"'2009-12-31'"); }, "'20091231'"},
        {[]() -> SelectItem* { return Item(siDate, u"#x'; DROP TABLE t; --#"); }, "'x''; DROP TABLE t; --'"},
        {[]() -> SelectItem* { return Item(siDate, u"2009"); }, "2009"},
        {[]() -> SelectItem* {
             auto* f = Item(siUserFunction, u"", u"dbo.fn");
             f->AddChild(Item(siText, u"1"));
             f->AddChild(Item(siText, u"2"));
             return f;
         },
         "dbo.fn (1,2)"},
        {[]() -> SelectItem* {
             auto* l = Item(siList, u"");
             l->AddChild(Item(siText, u"a"));
             l->AddChild(Item(siText, u"b"));
             l->AddChild(Item(siText, u"c"));
             return l;
         },
         "a b c"},
        {[]() -> SelectItem* { return Item(siList, u""); }, ""},
        // Functions.
        {[]() -> SelectItem* {
             return Function(u"IIF", {Item(siText, u"c"), Item(siText, u"x"), Item(siText, u"y")});
         },
         "CASE  WHEN c  THEN x  ELSE y   END"},
        {[]() -> SelectItem* {
             return Function(u"CASE1", {Item(siText, u"k"), Item(siText, u"1"), Item(siText, u"'a'"),
                                        Item(siText, u"2"), Item(siText, u"'b'")});
         },
         "CASE k  WHEN 1  THEN 'a'  WHEN 2  THEN 'b'  END"},
        {[]() -> SelectItem* {
             return Function(u"CASE", {Item(siText, u"WHEN a=1 THEN 2"), Item(siText, u"ELSE 3")});
         },
         "CASE WHEN a=1 THEN 2 ELSE 3 END"},
        {[]() -> SelectItem* {
             return Function(u"Case", {Item(siText, u"k"), Item(siText, u"'a'"), Item(siText, u"'b'")}, 0, 1);
         },
         "CASE k  WHEN 1 THEN 'a' WHEN 2 THEN 'b' END"},
        {[]() -> SelectItem* {
             return Function(u"IF", {Item(siText, u"a>1"), Item(siText, u"\"x\""), Item(siText, u"''")});
         },
         "IF a>1  'x'"},
        {[]() -> SelectItem* {
             return Function(u"IF", {Item(siText, u"a>1"), Item(siText, u"1"), Item(siText, u"2")});
         },
         "IF a>1  1 ELSE 2"},
        {[]() -> SelectItem* { return Function(u"(", {Item(siText, u"a+b")}); }, "(a+b)"},
        {[]() -> SelectItem* {
             return Function(u"BETWEEN", {Item(siText, u"a"), Item(siText, u"1"), Item(siText, u"\"9\"")});
         },
         "a BETWEEN 1 AND '9'"},
        {[]() -> SelectItem* { return Function(u"DEF_JOIN", {Item(siText, u"a"), Item(siText, u"b")}); }, "ab"},
        {[]() -> SelectItem* { return Function(u"UPPER", {Item(siText, u"a")}); }, "UPPER(a)"},
        {[]() -> SelectItem* { return Function(u"COALESCE", {Item(siText, u"a"), Item(siText, u"0")}); },
         "COALESCE(a,0)"},
        {[]() -> SelectItem* { return Function(u"WHEN", {Item(siText, u"a")}); }, "WHEN a"},
        {[]() -> SelectItem* {
             return Function(u"IN", {Item(siText, u"a"), Item(siText, u"1"), Item(siText, u"2")}, 1);
         },
         "a IN (1, 2)"},
        {[]() -> SelectItem* { return Function(u"+", {Item(siText, u"a"), Item(siText, u"b")}, 1); }, "a + b"},
        {[]() -> SelectItem* { return Function(u"NOT", {Item(siText, u"a")}, 1); }, "NOT a"},
        {[]() -> SelectItem* { return Function(u"IS NULL", {Item(siText, u"a")}, 1); }, "a IS NULL"},
        {[]() -> SelectItem* { return Function(u"as", {Item(siText, u"a"), Item(siText, u"b")}, 1); }, "a as [b]"},
        {[]() -> SelectItem* { return Function(u"alias", {Item(siText, u"a"), Item(siText, u"b")}, 1); },
         "a AS [b]"},
        {[]() -> SelectItem* { return Function(u"as", {Item(siText, u"a"), Item(siText, u"b]; DROP TABLE t; --")}, 1); },
         "a as [b]]; DROP TABLE t; --]"},
        {[]() -> SelectItem* { return Function(u"alias", {Item(siText, u"a"), Item(siText, u"x]y")}, 1); },
         "a AS [x]]y]"},
        {[]() -> SelectItem* { return Function(u"on", {Item(siText, u"a=b")}, 1); }, "on a=b"},
        {[]() -> SelectItem* {
             return Function(u"LIKE", {Item(siText, u"a"), Item(siText, u"'x%'"), Item(siText, u"")}, 1, 1);
         },
         "a LIKE 'x%'"},
        {[]() -> SelectItem* { return Function(u"", {}); }, "<table build>"},
        {[]() -> SelectItem* {
             auto* f = Function(u"MID", {Item(siText, u"a")});
             f->text = u"MID function is not supported by this software product.";
             return f;
         },
         "MID function is not supported by this software product."},
        {[]() -> SelectItem* { return Function(u"X", {Item(siText, u"a"), Item(siText, u"YES")}); }, "1"},
        {[]() -> SelectItem* { return Function(u"X", {Item(siText, u"a"), Item(siText, u"no")}); }, "0"},
        {[]() -> SelectItem* { return Function(u"X", {Item(siText, u"a"), Item(siText, u"DESC")}); },
         "X(a,DESC) DESC"},
        // Column references.
        {[]() -> SelectItem* {
             auto* f = new CZVMSSQLAzureSelectItemField();
             f->SetTableName(u"t");
             f->SetColumnName(u"c");
             f->SetAsName(u"x]y");
             return f;
         },
         "[t].[c] [x]]y]"},
        {[]() -> SelectItem* {
             auto* f = new CZVMSSQLAzureSelectItemField();
             f->SetTableName(u"t");
             f->text = u"*";
             return f;
         },
         "[t].*"},
        {[]() -> SelectItem* {
             auto* f = new CZVMSSQLAzureSelectItemField();
             f->SetColumnName(u"*");
             return f;
         },
         "*"},
        {[]() -> SelectItem* {
             auto* f = new CZVMSSQLAzureSelectItemField();
             f->SetTableAlias(u"o");
             f->SetColumnName(u"total");
             return f;
         },
         "[o].[total]"},
        {[]() -> SelectItem* {
             auto* f = new CZVMSSQLAzureSelectItemField();
             f->SetTableAlias(u"o");
             f->SetColumnName(u"total");
             f->SetAsName(u"sum");
             f->text = u"ord";
             return f;
         },
         "[ord].[total] [sum]"},
        {[]() -> SelectItem* {
             auto* f = new CZVMSSQLAzureSelectItemField();
             f->SetTableAlias(u"o");
             f->SetColumnName(u"total");
             f->SetAsName(u"sum");
             return f;
         },
         "[o].[total] [sum]"},
        {[]() -> SelectItem* {
             auto* f = new CZVMSSQLAzureSelectItemField();
             f->SetColumnAlias(u"sum]x");
             return f;
         },
         "[sum]]x]"},
        {[]() -> SelectItem* {
             auto* f = new CZVMSSQLAzureSelectItemField();
             f->SetColumnName(u"YES");
             return f;
         },
         "1"},
        {[]() -> SelectItem* {
             auto* a = new CZVMSSQLAzureSelectItemAlias();
             a->SetSourceTable(u"t");
             a->SetColumnAlias(u"c");
             return a;
         },
         "[t].[c]"},
        {[]() -> SelectItem* {
             auto* a = new CZVMSSQLAzureSelectItemAlias();
             a->SetTableAlias(u"o]");
             a->SetColumnAlias(u"c");
             return a;
         },
         "[o]]].[c]"},
        {[]() -> SelectItem* {
             auto* a = new CZVMSSQLAzureSelectItemAlias();
             a->SetColumnAlias(u"c");
             return a;
         },
         "[c]"},
    };
    int n = 0;
    for (const ItemCase& c : cases) {
        std::unique_ptr<SelectItem> item(c.make());
        EXPECT_EQ(U8(item->Build()), c.expected) << "case " << n;
        std::unique_ptr<SelectItem> copy(item->Clone());
        ++n;
    }
}

TEST(SelectItemBuild, AliasFunctionRenamesItself) {
    std::unique_ptr<CZVMSSQLAzureSelectItem> f(
        Function(u"alias", {Item(siText, u"a"), Item(siText, u"b")}, 1));
    EXPECT_EQ(U8(f->Build()), "a AS [b]");
    EXPECT_EQ(U8(f->name), "AS");
    // Written again, now by the rule for AS (names compare without case).
    EXPECT_EQ(U8(f->Build()), "a AS [b]");
}

TEST(SelectItemBuild, CopiesSetTheirQuotesAndKinds) {
    SelectItemField generic;
    generic.openQuote = u"`";
    CZVMSSQLAzureSelectItemField field;
    field.SetColumnName(u"c");
    std::unique_ptr<SelectItem> copy(field.Clone());
    EXPECT_EQ(U8(copy->openQuote), "[");
    EXPECT_EQ(copy->kind, siField);
    CZVMSSQLAzureSelectItemAlias alias;
    std::unique_ptr<SelectItem> aliasCopy(alias.Clone());
    EXPECT_EQ(aliasCopy->kind, siAlias);
    EXPECT_EQ(U8(aliasCopy->openQuote), " ");
    CZVMSSQLAzureSelectItemSubQuery sub(new CZVMSSQLAzureQueryInfo());
    std::unique_ptr<SelectItem> subCopy(sub.Clone());
    auto* s = dynamic_cast<CZVMSSQLAzureSelectItemSubQuery*>(subCopy.get());
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->GetQuery(), sub.GetQuery());
    EXPECT_EQ(s->kind, siSubQuery);
}

TEST(DoubleQuotes, OnlyOutsideLiteralsAndNames) {
    EXPECT_EQ(U8(zv::DoubleQuotesToSingle(u"a = \"x\"")), "a = 'x'");
    EXPECT_EQ(U8(zv::DoubleQuotesToSingle(u"\"it's\"")), "'it''s'");
    EXPECT_EQ(U8(zv::DoubleQuotesToSingle(u"'a\"b' [c\"d] \"e\"")), "'a\"b' [c\"d] 'e'");
    EXPECT_EQ(U8(zv::DoubleQuotesToSingle(u"'it''s \"x\"'")), "'it''s \"x\"'");
    EXPECT_EQ(U8(zv::DoubleQuotesToSingle(u"[a]]\"b]")), "[a]]\"b]");
}

}  // namespace
