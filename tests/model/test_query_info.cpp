#include <gtest/gtest.h>

#include <functional>

#include "ModelTestSupport.h"

using namespace modeltest;

namespace {

TEST(QueryInfo, NewViewIsEmpty) {
    CZVQueryInfo view;
    EXPECT_TRUE(view.selectList.empty());
    EXPECT_EQ(view.GetWhereItem(), nullptr);
    EXPECT_EQ(view.GetDistinct(), 0);
    EXPECT_EQ(view.IsTop(), 0);
    EXPECT_EQ(view.GetFieldByName(u"x"), nullptr);
    EXPECT_EQ(view.GetFieldByID(u"x"), nullptr);
    EXPECT_EQ(view.GetFieldBySrcName(u"x"), nullptr);
    EXPECT_U16EQ(view.BuildQuerySQL(), u"");
    EXPECT_U16EQ(view.GetEmptyText(), u"");
    CZVGenericTableInfo table;
    CZVObjectInfo& other = table;
    EXPECT_TRUE(view == other);
    EXPECT_FALSE(view != other);
}

TEST(QueryInfo, SetSqlJoinsLinesAndTrimsTheEnd) {
    CZVQueryInfo view;
    view.SetSQL(u"SELECT a\r\nFROM t\r\n   ");
    EXPECT_U16EQ(view.GetSQL(), u"SELECT a FROM t");
    view.SetSQL(u"  keep leading");
    EXPECT_U16EQ(view.GetSQL(), u"  keep leading");
}

TEST(QueryInfo, TopAndDistinct) {
    CZVQueryInfo view;
    view.SetTop(3, 25);
    int mode = 0, count = 0;
    view.GetTop(mode, count);
    EXPECT_EQ(view.IsTop(), 1);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(count, 25);
}

// A database with one table Orders (Id, Total, Hidden; Hidden deselected)
// and a view under test.
struct ViewFixture {
    ViewFixture() {
        db = std::make_unique<CZVGenericDatabaseInfo>();
        db->SetSchemaName(u"dbo");
        orders = MakeTable(u"ORDERS_NEW");
        orders->SetSrcName(u"Orders");
        orders->AddField(MakeField(u"ID_NEW", u"int"));
        orders->fields.back()->SetSrcName(u"Id");
        orders->AddField(MakeField(u"Total", u"int"));
        orders->AddField(MakeField(u"Hidden", u"int"));
        orders->fields.back()->SetSelected(0);
        db->AddTable(orders);
        view = new CZVQueryInfo();
        view->SetName(u"V");
        view->SetSrcName(u"V");
        db->AddQuery(view);
    }
    void Read(const std::u16string& name, const std::u16string& id) { view->sources[name] = id; }
    void Output(const std::u16string& table, const std::u16string& column) {
        view->outputColumns[table + u"." + column] = std::make_unique<CFieldObject>(table, column);
    }
    std::unique_ptr<CZVGenericDatabaseInfo> db;
    CZVGenericTableInfo* orders;
    CZVQueryInfo* view;
};

struct CorrectCase {
    const char* name;
    std::function<void(ViewFixture&)> setup;
    int expected;
    int flagAfter;
};

class ViewValidation : public ::testing::TestWithParam<CorrectCase> {};

TEST_P(ViewValidation, GetCorrect) {
    ViewFixture f;
    GetParam().setup(f);
    EXPECT_EQ(static_cast<int>(f.view->GetCorrect()), GetParam().expected);
    EXPECT_EQ(f.view->GetWorkFlag1(), GetParam().flagAfter);
    EXPECT_EQ(static_cast<int>(f.view->GetCorrectAll(1)), GetParam().expected);
}

const CorrectCase kCorrectCases[] = {
    {"star over present sources",
     [](ViewFixture& f) {
         f.Output(u"", u"*");
         f.Read(u"Orders", f.orders->GetID());
     },
     0, 1},
    {"table the database lacks",
     [](ViewFixture& f) {
         f.Output(u"Customers", u"Name");
         f.Read(u"Customers", u"{00000000-0000-4000-8000-000000000000}");
     },
     1, 0},
    {"table present selected and correct",
     [](ViewFixture& f) {
         f.Output(u"Orders", u"Total");
         f.Output(u"Orders", u"id");
         f.Read(u"Orders", f.orders->GetID());
     },
     0, 1},
    {"boolean constant is not looked up",
     [](ViewFixture& f) {
         f.Output(u"", u"Yes");
         f.Output(u"", u"no");
     },
     0, 1},
    {"unknown column",
     [](ViewFixture& f) {
         f.Output(u"Orders", u"Nope");
         f.Read(u"Orders", f.orders->GetID());
     },
     1, 0},
    {"unknown column the view defines itself",
     [](ViewFixture& f) {
         f.Output(u"Orders", u"Nope");
         f.view->ownColumns[u"nope"].reset(MakeField(u"Nope", u"int"));
         f.Read(u"Orders", f.orders->GetID());
     },
     0, 1},
    {"unselected column",
     [](ViewFixture& f) {
         f.Output(u"Orders", u"Hidden");
         f.Read(u"Orders", f.orders->GetID());
     },
     1, 0},
    {"unselected table",
     [](ViewFixture& f) {
         f.Read(u"Orders", f.orders->GetID());
         f.orders->SetSelected(0);
     },
     1, 0},
    {"incorrect table",
     [](ViewFixture& f) {
         f.Read(u"Orders", f.orders->GetID());
         f.orders->SetCorrect(teBadName);
     },
     3, 0},
    {"warning goes on and stands",
     [](ViewFixture& f) {
         f.Read(u"Orders", f.orders->GetID());
         f.orders->SetCorrect(teRequiredColumnNotSelected);
     },
     115, 0},
    {"star source ends the check",
     [](ViewFixture& f) {
         f.view->sources[u"*"] = u"";
         f.Read(u"Zzz", u"{missing}");
     },
     0, 0},
    {"incorrect sub-view",
     [](ViewFixture& f) {
         auto* sub = new CZVQueryInfo();
         sub->SetDatabase(f.db.get());
         sub->sources[u"Missing"] = u"{missing}";
         f.view->subViews.push_back(sub);
     },
     1, 0},
    {"view that reads itself",
     [](ViewFixture& f) {
         f.Read(u"V", f.view->GetID());
         f.Output(u"V", u"Total");
     },
     1, 0},
    {"views that read each other",
     [](ViewFixture& f) {
         auto* other = new CZVQueryInfo();
         other->SetSrcName(u"W");
         other->sources[u"V"] = f.view->GetID();
         other->outputColumns[u"x"] = std::make_unique<CFieldObject>(u"V", u"Total");
         f.db->AddQuery(other);
         f.Read(u"W", other->GetID());
         f.Output(u"W", u"Total");
     },
     1, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ViewValidation, ::testing::ValuesIn(kCorrectCases),
                         [](const ::testing::TestParamInfo<CorrectCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST(QueryInfo, ReadingAValidatedViewGoesThroughItsOutputColumns) {
    ViewFixture f;
    f.Read(u"Orders", f.orders->GetID());
    f.Output(u"Orders", u"Total");
    auto* outer = new CZVQueryInfo();
    outer->SetSrcName(u"Outer");
    outer->sources[u"V"] = f.view->GetID();
    outer->outputColumns[u"t"] = std::make_unique<CFieldObject>(u"V", u"Total");
    f.db->AddQuery(outer);
    EXPECT_EQ(outer->GetCorrect(), teNone);
    EXPECT_EQ(f.view->GetWorkFlag1(), 1);  // validated on the way
    EXPECT_EQ(outer->GetFieldBySrcName(u"total"), f.orders->fields[1]);
    EXPECT_EQ(f.view->GetFieldBySrcName(u"Total"), f.orders->fields[1]);
}

TEST(QueryInfo, OwnColumnsAnswerSourceNameLookups) {
    ViewFixture f;
    f.view->ownColumns[u"sum_total"].reset(MakeField(u"sum_total", u"int"));
    f.view->SetWorkFlag1(0);
    EXPECT_EQ(f.view->GetFieldBySrcName(u"SUM_TOTAL"), f.view->ownColumns[u"sum_total"].get());
    EXPECT_EQ(f.view->GetWorkFlag1(), 1);
}

TEST(QueryInfo, ResolutionGivesDestinationNames) {
    ViewFixture f;
    f.Read(u"Orders", f.orders->GetID());
    auto* column = MakeFieldItem(u"Orders", u"Id");
    column->SetOpenQuote(u"[");
    column->SetCloseQuote(u"]");
    f.view->selectList.push_back(column);
    auto* star = MakeFieldItem(u"Orders", u"*");
    f.view->selectList.push_back(star);
    auto* from = MakeFieldItem(u"Orders", u"");
    f.view->fromList.push_back(from);
    auto* where = new SelectItem(siList);
    auto* cond = new SelectItem(siFunction);
    cond->name = u">";
    cond->infix = 1;
    cond->AddChild(MakeFieldItem(u"Orders", u"Total"));
    auto* literal = new SelectItem(siText);
    literal->text = u"5";
    cond->AddChild(literal);
    where->AddChild(cond);
    f.view->SetWhereItem(where);
    auto* missing = MakeFieldItem(u"Nowhere", u"");
    f.view->orderByList.push_back(missing);

    f.view->PrepareForBuild();
    EXPECT_U16EQ(column->GetTableName(), u"ORDERS_NEW");
    EXPECT_U16EQ(column->GetColumnName(), u"ID_NEW");
    EXPECT_U16EQ(column->GetOwner(), u"dbo");
    EXPECT_U16EQ(column->Build(), u"[ORDERS_NEW].[ID_NEW]");
    EXPECT_U16EQ(star->GetTableName(), u"ORDERS_NEW");
    EXPECT_U16EQ(star->text, u"*");
    EXPECT_U16EQ(from->GetTableName(), u"ORDERS_NEW");
    EXPECT_U16EQ(from->Build(), u"ORDERS_NEW");
    auto* total = dynamic_cast<SelectItemField*>(cond->children[0]);
    EXPECT_U16EQ(total->GetColumnName(), u"Total");
    EXPECT_U16EQ(cond->BuildFunction(), u"ORDERS_NEW.Total > 5");
    EXPECT_EQ(f.view->CZVObjectInfo::GetCorrect(), teNotSelected);  // "Nowhere" was not found
    EXPECT_EQ(f.orders->GetWorkFlag1(), 1);
}

TEST(QueryInfo, ResolutionOfAViewThatReadsItselfEnds) {
    ViewFixture f;
    f.Read(u"V", f.view->GetID());
    f.Output(u"V", u"a");
    f.view->selectList.push_back(MakeFieldItem(u"V", u"a"));
    f.view->selectList.push_back(MakeFieldItem(u"", u"a"));
    f.view->fromList.push_back(MakeFieldItem(u"V", u""));
    f.view->SetWorkFlag1(1);
    f.view->PrepareForBuild();
    EXPECT_EQ(f.view->CZVObjectInfo::GetCorrect(), teNotSelected);
    EXPECT_EQ(f.view->GetCorrect(), teNotSelected);
}

TEST(QueryInfo, AliasItemsDropChildrenWhenTheAliasIsAColumn) {
    ViewFixture f;
    f.Read(u"Orders", f.orders->GetID());
    auto* alias = new SelectItemField();
    alias->kind = siAlias;
    alias->SetColumnAlias(u"Total");
    alias->SetTableAlias(u"o");
    alias->AddChild(MakeFieldItem(u"Orders", u"Total"));
    f.view->selectList.push_back(alias);
    f.view->PrepareForBuild();
    EXPECT_TRUE(alias->children.empty());
}

TEST(SelectItems, GenericWriting) {
    SelectItemField empty;
    EXPECT_U16EQ(empty.Build(), u"");
    auto* starChild = new SelectItem(siText);
    starChild->text = u"*";
    empty.AddChild(starChild);
    EXPECT_U16EQ(empty.Build(), u"*");

    SelectItemField table;
    table.SetTableName(u"T");
    table.SetOpenQuote(u"\"");
    table.SetCloseQuote(u"\"");
    EXPECT_U16EQ(table.Build(), u"\"T\"");
    auto* star = new SelectItem(siText);
    star->text = u"*";
    table.AddChild(star);
    EXPECT_U16EQ(table.Build(), u"\"T\".*");
    star->text = u"x";
    EXPECT_U16EQ(table.Build(), u"");

    SelectItemField column;
    column.SetColumnName(u"C");
    EXPECT_U16EQ(column.Build(), u"C");

    SelectItem call(siFunction);
    call.name = u"COALESCE";
    auto* a = new SelectItem(siText);
    a->text = u"a";
    auto* b = new SelectItem(siText);
    b->text = u"b";
    call.AddChild(a);
    call.AddChild(b);
    EXPECT_U16EQ(call.BuildFunction(), u"COALESCE(a,b)");
    call.infix = 1;
    call.name = u"+";
    EXPECT_U16EQ(call.BuildFunction(), u"a + b");
}

TEST(SelectItems, ClonesAreDeepAndKeepTheirClass) {
    auto* field = MakeFieldItem(u"T", u"C");
    field->SetAsName(u"X");
    field->kind = siAlias;
    SelectItem root(siList);
    root.AddChild(field);
    auto* sub = new SelectItemSubQuery(new CZVQueryInfo());
    sub->GetQuery()->SetName(u"Inner");
    root.AddChild(sub);
    std::unique_ptr<SelectItem> copy(root.Clone());
    ASSERT_EQ(copy->children.size(), 2u);
    auto* fieldCopy = dynamic_cast<SelectItemField*>(copy->children[0]);
    ASSERT_NE(fieldCopy, nullptr);
    EXPECT_NE(fieldCopy, field);
    EXPECT_EQ(fieldCopy->kind, siAlias);
    EXPECT_U16EQ(fieldCopy->GetAsName(), u"X");
    auto* subCopy = dynamic_cast<SelectItemSubQuery*>(copy->children[1]);
    ASSERT_NE(subCopy, nullptr);
    EXPECT_NE(subCopy->GetQuery(), sub->GetQuery());
    EXPECT_U16EQ(subCopy->GetQuery()->GetName(), u"Inner");
}

TEST(QueryInfo, CopyIsDeepIndependentAndDropsTheSpareValue) {
    std::unique_ptr<CZVGenericDatabaseInfo> db(MakeSampleDatabase());
    CZVQueryInfo* view = db->views[0];
    view->SetSpareValue(9);
    view->SetViewWord(4);
    view->ownColumns[u"calc"].reset(MakeField(u"calc", u"int"));
    auto* member = new CZVQueryInfo();
    member->SetName(u"Part");
    view->unionMembers.push_back(new CZVQueryUnionInfo(member, 2));
    view->unionMembers.back()->text = u"not copied";
    view->subViews.push_back(new CZVQueryInfo());
    view->unionList.push_back(new SelectItemUnion(new CZVQueryInfo()));

    std::unique_ptr<CZVQueryInfo> copy(dynamic_cast<CZVQueryInfo*>(view->Clone(0)));
    ExpectSameObject(*view, *copy, true);
    EXPECT_EQ(copy->GetSpareValue(), 0);
    EXPECT_EQ(copy->GetViewWord(), 4);
    EXPECT_EQ(copy->GetDatabase(), db.get());
    EXPECT_U16EQ(copy->GetSQL(), view->GetSQL());
    EXPECT_EQ(copy->GetDistinct(), 2);
    EXPECT_EQ(copy->GetTopUnit(), 4);
    EXPECT_EQ(copy->GetTopOption(), 3);
    int mode = 0, count = 0;
    copy->GetTop(mode, count);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(copy->sources, view->sources);
    ASSERT_EQ(copy->outputColumns.size(), view->outputColumns.size());
    EXPECT_NE(copy->outputColumns.begin()->second.get(), view->outputColumns.begin()->second.get());
    ASSERT_EQ(copy->ownColumns.size(), 1u);
    EXPECT_NE(copy->ownColumns[u"calc"].get(), view->ownColumns[u"calc"].get());
    ASSERT_EQ(copy->selectList.size(), 2u);
    EXPECT_NE(copy->selectList[1], view->selectList[1]);
    ASSERT_EQ(copy->selectList[1]->children.size(), 1u);
    ASSERT_NE(copy->GetWhereItem(), nullptr);
    EXPECT_NE(copy->GetWhereItem(), view->GetWhereItem());
    EXPECT_U16EQ(copy->GetWhereItem()->children[0]->name, u"=");
    ASSERT_EQ(copy->unionMembers.size(), 1u);
    EXPECT_NE(copy->unionMembers[0]->view, member);
    EXPECT_EQ(copy->unionMembers[0]->number, 2);
    EXPECT_U16EQ(copy->unionMembers[0]->text, u"");
    EXPECT_EQ(copy->subViews.size(), 1u);
    EXPECT_EQ(copy->unionList.size(), 1u);

    // Deleting the copy leaves the source's items intact, and the other way round.
    copy.reset();
    EXPECT_U16EQ(view->selectList[1]->name, u"SUM");
    std::unique_ptr<CZVQueryInfo> second(dynamic_cast<CZVQueryInfo*>(view->Clone(0)));
    db.reset();
    EXPECT_U16EQ(second->selectList[1]->name, u"SUM");

    // A copied database gives the copied views and their nested statements
    // its own pointer.
    std::unique_ptr<CZVGenericDatabaseInfo> db2(MakeSampleDatabase());
    db2->views[0]->unionMembers.push_back(new CZVQueryUnionInfo(new CZVQueryInfo()));
    db2->views[0]->subViews.push_back(new CZVQueryInfo());
    std::unique_ptr<CZVDatabaseInfo> db3(dynamic_cast<CZVDatabaseInfo*>(db2->Clone(0)));
    EXPECT_EQ(db3->views[0]->unionMembers[0]->view->GetDatabase(), db3.get());
    EXPECT_EQ(db3->views[0]->subViews[0]->GetDatabase(), db3.get());
}

TEST(QueryInfo, AssigningFromANestedPartCopiesItBeforeReplacingIt) {
    // A node replaced by one of its own children (a nested statement lifted
    // into its parent) must be copied before the old subtree goes.
    auto* inner = new CZVQueryInfo();
    inner->SetName(u"Inner");
    inner->selectList.push_back(MakeFieldItem(u"T", u"c"));
    auto* outer = new CZVQueryInfo();
    outer->SetName(u"Outer");
    outer->subViews.push_back(inner);
    *outer = *inner;
    EXPECT_U16EQ(outer->GetName(), u"Inner");
    ASSERT_EQ(outer->selectList.size(), 1u);
    EXPECT_TRUE(outer->subViews.empty());
    delete outer;

    auto* innerQuery = new CZVQueryInfo();
    innerQuery->SetName(u"InnerQuery");
    SelectItemSubQuery parent(new CZVQueryInfo());
    parent.AddChild(new SelectItemSubQuery(innerQuery));
    parent = *static_cast<SelectItemSubQuery*>(parent.children[0]);
    ASSERT_NE(parent.GetQuery(), nullptr);
    EXPECT_U16EQ(parent.GetQuery()->GetName(), u"InnerQuery");
    EXPECT_NE(parent.GetQuery(), innerQuery);
    EXPECT_TRUE(parent.children.empty());

    SelectItemField field(u"T", u"a");
    auto* child = MakeFieldItem(u"U", u"b");
    child->SetAsName(u"B");
    field.AddChild(child);
    field = *static_cast<SelectItemField*>(field.children[0]);
    EXPECT_U16EQ(field.GetSourceTable(), u"U");
    EXPECT_U16EQ(field.GetAsName(), u"B");
    EXPECT_TRUE(field.children.empty());
}

TEST(QueryInfo, ConfigureTakesOverMappingState) {
    CZVQueryInfo source;
    source.SetName(u"New");
    source.SetSelected(0);
    CZVQueryInfo view;
    view.SetSrcName(u"Old");
    view.Configure(&source);
    EXPECT_U16EQ(view.GetName(), u"New");
    EXPECT_EQ(view.GetSelected(), 0);
    EXPECT_U16EQ(view.GetSrcName(), u"Old");
}

}  // namespace
