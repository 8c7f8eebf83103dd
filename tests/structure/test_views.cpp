// View set, view, placeholder function and history-store descriptions over the scripted provider.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdoConstants.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureFunction.h"
#include "structure/CZVMSSQLAzureQuery.h"
#include "structure/CZVMSSQLAzureQuerySet.h"
#include "structure/ZVViewDefinition.h"
#include "structure/StructureScriptedSupport.h"
#include "support/ScriptedProvider.h"

using structure_test::Texts;
using zvtest::ResultSet;

namespace {

// Builds the answer to the view list statement, one row per name. The column comes first because
// Row fits its values to the columns known so far.
ResultSet Names(std::initializer_list<const char16_t*> names) {
    ResultSet r;
    r.Column(u"TABLE_NAME", adVarWChar, 128);
    for (const char16_t* n : names) r.Row({ZVAdoValue(n)});
    return r;
}

// A connection whose settings name the schema "sales".
class ViewsTest : public structure_test::ScriptedStructureTest {
protected:
    // An override replaces the inherited SetUp, so the base has to be called by hand.
    void SetUp() override {
        ScriptedStructureTest::SetUp();
        UseSchema(u"sales");
    }
};

// A view described by some other database system.
class ForeignView : public CZVQueryInfo {
public:
    // The reported type is what AddQueryEx is tested against; the value is merely cast to the
    // enumeration.
    DBTypes GetDBType() const override { return static_cast<DBTypes>(7); }
};

// Registered with ExpectQuery, which matches the complete statement, so a changed blank in the
// product code means that the script isn't used. The condition on VIEW_DEFINITION leaves out views
// whose text the server doesn't show, such as encrypted ones.
const char16_t kSalesList[] =
    u"SELECT TABLE_NAME FROM INFORMATION_SCHEMA.VIEWS where not ([TABLE_NAME]= 'syssegments' or "
    u"[TABLE_NAME]='sysconstraints') AND [TABLE_SCHEMA] = N'sales' AND [VIEW_DEFINITION] IS NOT NULL ORDER BY [TABLE_NAME]";

// Create sends the list statement and puts the set on the first view. The failed moves return 0,
// and after Totals, the last view, one MoveNext reaches the end.
TEST_F(ViewsTest, ViewSetListsTheSchemasViewsAndMovesByExactName) {
    provider->ExpectQuery(kSalesList, Names({u"Active", u"Totals"}));
    CZVMSSQLAzureQuerySet set;
    set.Create(&connection);
    EXPECT_EQ(provider->StatementTexts(), (Texts{kSalesList}));
    EXPECT_EQ(set.GetQueryName(), u"Active");
    EXPECT_EQ(set.MovePrev(), 0);
    EXPECT_EQ(set.MoveTo(u"totals"), 0) << "view names are matched case-sensitively";
    EXPECT_EQ(set.MoveTo(u"Totals"), 1);
    EXPECT_EQ(set.GetQueryName(), u"Totals");
    EXPECT_EQ(set.CorrectName(u"x"), u"");
    EXPECT_EQ(set.AdjustName(u"x"), u"x");
    EXPECT_EQ(set.GetDatabaseConnection(), &connection);
    set.MoveNext();
    EXPECT_EQ(set.GetEOF(), 1);
}

TEST_F(ViewsTest, DropsAreSchemaQualifiedEvenBeforeAnyViewWasAdded) {
    provider->ExpectQuery(kSalesList, Names({u"Active"}));
    CZVMSSQLAzureQuerySet set;
    set.Create(&connection);
    provider->ClearStatements();
    EXPECT_EQ(set.RemoveQuery(u"", 1), 0);
    EXPECT_TRUE(provider->StatementTexts().empty()) << "an empty name sends nothing";
    // With 0 as second argument the drop is sent without a new listing. The call with an index
    // counts from 1, so it drops Active, and it lists the views again; that is why kSalesList
    // closes the expected texts.
    EXPECT_EQ(set.RemoveQuery(u"Old]View", 0), 1);
    EXPECT_EQ(set.RemoveQuery(1), 1);
    EXPECT_EQ(provider->StatementTexts(),
              (Texts{u"DROP VIEW [sales].[Old]]View]", u"DROP VIEW [sales].[Active]", kSalesList}));

    // A set that never listed drops in the settings' schema.
    CZVMSSQLAzureQuerySet fresh;
    provider->ClearStatements();
    fresh.Create(&connection);
    // The statements are cleared again after copying, so the last expectation covers the drop
    // alone. It shows that the copy still has the connection and the schema.
    CZVMSSQLAzureQuerySet copy(fresh);
    provider->ClearStatements();
    EXPECT_EQ(copy.RemoveQuery(u"v", 0), 1);
    EXPECT_EQ(provider->StatementTexts(), (Texts{u"DROP VIEW [sales].[v]"}));
}

TEST_F(ViewsTest, AddQueryExChecksTheDatabaseType) {
    CZVMSSQLAzureQuerySet set;
    set.Create(&connection);
    CZVMSSQLAzureQueryInfo azure;
    // An empty description is enough to be accepted here, so the refusal below comes from the
    // database type and not from missing content.
    EXPECT_EQ(set.AddQueryEx(&azure, 0), 1);
    ForeignView foreign;
    try {
        set.AddQueryEx(&foreign, 0);
        FAIL() << "a view of another database system is refused";
    } catch (CZVMSSQLAzureException& e) {
        EXPECT_EQ(e.GetErrString(), u"Error Data Base Type");
        EXPECT_EQ(e.GetErrCode(), 1);
    }
}

TEST_F(ViewsTest, RenameNamesTheViewInItsSchemaWithQuotesDoubled) {
    provider->ExpectQuery(kSalesList, Names({u"O'View"}));
    CZVMSSQLAzureQuerySet set;
    set.Create(&connection);
    provider->ClearStatements();
    // Acts on the current view, O'View. sp_rename takes the old name as a qualified, bracketed
    // name but the new one as plain text, where brackets would become part of the name. Both are
    // literals, so quotes are doubled in each.
    EXPECT_EQ(set.RenameQuery(u"New'Name", 0), 1);
    EXPECT_EQ(provider->StatementTexts(), (Texts{u"exec sp_rename N'[sales].[O''View]' , N'New''Name'"}));
}

TEST_F(ViewsTest, DefinitionIsReadWholeFromTheViewsSchema) {
    provider->ExpectQuery(kSalesList, Names({u"Active"}));
    const std::u16string definitionSql = zv::ViewDefinitionSQL(u"sales", u"Active");
    EXPECT_EQ(definitionSql,
              u"SELECT v.name, m.definition FROM sys.sql_modules AS m JOIN sys.views AS v ON v.object_id = m.object_id "
              u"WHERE m.object_id = OBJECT_ID(N'[sales].[Active]')");
    // The 5000 digits exceed the 4000 characters that INFORMATION_SCHEMA.VIEWS can return, so a
    // cut definition would be noticed. The parenthesis in the literal must not be taken for the
    // end of the wrapper.
    const std::u16string longSelect = u"SELECT N'a)b' AS c, " + std::u16string(5000, u'1') + u" AS d FROM t";
    const ResultSet definition = ResultSet()
                                     .Column(u"name", adVarWChar, 128)
                                     .Column(u"definition", adLongVarWChar)
                                     .Row({ZVAdoValue(u"Active"),
                                           ZVAdoValue(u"CREATE VIEW [sales].[Active] AS (" + longSelect + u")")});
    provider->ExpectQuery(definitionSql, definition);
    // A server comparing without case finds Active for "active"; the set does not.
    provider->ExpectQuery(zv::ViewDefinitionSQL(u"sales", u"active"), definition);
    CZVMSSQLAzureQuerySet set;
    set.Create(&connection);
    EXPECT_EQ(set.GetQueryDefinition(), longSelect);
    EXPECT_EQ(set.GetQueryDefinitionByQueryName(u"Missing"), u"") << "no such view";
    // The scripted row carries the name Active, and the set compares it with the requested
    // spelling. This is what the name column in the definition statement is for.
    EXPECT_EQ(set.GetQueryDefinitionByQueryName(u"active"), u"");
}

struct SelectCase {
    const char* name;
    std::u16string definition;
    std::u16string select;
};

class ViewSelectTextTest : public ::testing::TestWithParam<SelectCase> {};

TEST_P(ViewSelectTextTest, HeaderAndWrapperRemovedLiteralsKept) {
    EXPECT_EQ(zv::ViewSelectText(GetParam().definition), GetParam().select);
}

// Outer parentheses go only when the first one is closed by the last. In the UNION case the first
// closes after t, and cutting both ends would leave the broken text "SELECT a FROM t) UNION
// (SELECT a FROM u". Parentheses and AS inside literals, comments and quoted names don't count, as
// [b)] and "as (x" show. A line comment is removed up to its line break, which stays, while block
// comments in the SELECT are kept. A closing semicolon and outer blanks are dropped.
INSTANTIATE_TEST_SUITE_P(
    Definitions, ViewSelectTextTest,
    ::testing::Values(
        SelectCase{"Wrapped", u"CREATE VIEW [v] AS (SELECT a FROM t)", u"SELECT a FROM t"},
        SelectCase{"ClosingCallKept", u"CREATE VIEW [s].[v] AS (SELECT COUNT(x) FROM t)", u"SELECT COUNT(x) FROM t"},
        SelectCase{"UnwrappedEndingInACall", u"create view dbo.v as select count(x) from t",
                   u"select count(x) from t"},
        SelectCase{"ParenthesisInALiteral", u"CREATE VIEW v AS (SELECT N'a)b' AS c FROM t)",
                   u"SELECT N'a)b' AS c FROM t"},
        SelectCase{"LineCommentRemovedCommentMarkInLiteralKept",
                   u"CREATE VIEW v AS SELECT '--x' AS c -- note\r\nFROM t", u"SELECT '--x' AS c \r\nFROM t"},
        SelectCase{"BlockCommentsKept", u"CREATE VIEW v /* ( */ AS (SELECT 1 AS a /* ) */)",
                   u"SELECT 1 AS a /* ) */"},
        SelectCase{"TwoParenthesisedPartsStay", u"CREATE VIEW v AS (SELECT a FROM t) UNION (SELECT a FROM u)",
                   u"(SELECT a FROM t) UNION (SELECT a FROM u)"},
        SelectCase{"ColumnListAndOptions",
                   u"CREATE OR ALTER VIEW [s].[v] (a, [b)]) WITH SCHEMABINDING, VIEW_METADATA AS\r\nSELECT x, y FROM s.t;",
                   u"SELECT x, y FROM s.t"},
        SelectCase{"LeadingComment", u"-- made by hand\r\n/* v1 */ CREATE VIEW v AS SELECT 1 AS a", u"SELECT 1 AS a"},
        SelectCase{"QuotedNameWithAs", u"CREATE VIEW \"as (x\" AS SELECT 1 AS a", u"SELECT 1 AS a"},
        SelectCase{"NoHeader", u"  SELECT 1  ", u"SELECT 1"}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

TEST_F(ViewsTest, ViewIsCreatedInTheSettingsSchema) {
    CZVMSSQLAzureQuery view;
    view.Create(&connection, u"Active]", u"SELECT a FROM t");
    // Create uses the connection it is given but doesn't set the one used for writing, so
    // SetDBConnection has to come before Write. The refused call sends nothing: the expected texts
    // below hold a single statement.
    EXPECT_THROW(view.Write(), CZVMSSQLAzureException) << "no connection set";
    view.SetDBConnection(&connection);
    view.Write();
    EXPECT_EQ(provider->StatementTexts(), (Texts{u"CREATE VIEW [sales].[Active]]] AS (SELECT a FROM t)"}));
    EXPECT_EQ(view.GetQueryInfo()->GetName(), u"Active]");
    EXPECT_EQ(view.GetQueryInfo()->GetSrcName(), u"Active]");
    EXPECT_EQ(view.GetCountParams(), 0);

    // The copy owns a separate description with the same SELECT, so changing one view doesn't
    // change the other.
    CZVMSSQLAzureQuery copy(view);
    EXPECT_NE(copy.GetQueryInfo(), view.GetQueryInfo());
    EXPECT_EQ(copy.GetQueryInfo()->GetSQL(), u"SELECT a FROM t");

    CZVMSSQLAzureQuery empty;
    empty.Create(&connection, u"E", u"");
    empty.SetDBConnection(&connection);
    EXPECT_THROW(empty.Write(), CZVMSSQLAzureException) << "a view without SELECT is refused before sending";
}

// The drop and the creation are sent separately because CREATE FUNCTION must be the first
// statement of its batch. The xtype list covers scalar, inline and multi-statement table
// functions, so a table or procedure of the same name is not dropped. The name f'n] appears as
// [f''n]]] in the literal and as [f'n]]] as an identifier.
TEST_F(ViewsTest, FunctionWriterReplacesOnlyItsOwnFunction) {
    CZVMSSQLAzureFunction f;
    f.SetName(u"f'n]");
    EXPECT_THROW(f.Write(), CZVMSSQLAzureException);
    f.SetDBConnection(&connection);
    f.Write();
    EXPECT_EQ(provider->StatementTexts(),
              (Texts{u"IF  EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[sales].[f''n]]]') AND xtype in "
                     u"(N'FN', N'IF', N'TF')) \t\tDROP FUNCTION [sales].[f'n]]]",
                     u"CREATE  FUNCTION [sales].[f'n]]]() RETURNS INT AS BEGIN RETURN NULL END"}));
}

TEST_F(ViewsTest, HistoryStoreDescriptions) {
    // The factory methods return raw pointers that the caller must delete, hence the unique_ptr
    // around each result.
    std::unique_ptr<CZVTableInfo> table(connection.CreateHistoryStoreTableInfo());
    EXPECT_EQ(table->GetName(), u"history_store");
    EXPECT_EQ(static_cast<CZVMSSQLAzureTableInfo*>(table.get())->GetTableSchema(), u"sales");
    // The description comes without columns; the caller adds those made by the factory methods
    // below.
    EXPECT_TRUE(table->fields.empty());

    struct Expected {
        // A pointer to a member function lets one loop check the five factory methods.
        CZVFieldInfo* (CZVMSSQLAzureDatabaseConnection::*make)();
        const char16_t* name;
        const char16_t* type;
    };
    const Expected columns[] = {
        {&CZVMSSQLAzureDatabaseConnection::CreateTimeMarkFieldInfo, u"timemark", u"DATETIME"},
        {&CZVMSSQLAzureDatabaseConnection::CreateRecordStateFieldInfo, u"record_state", u"SMALLINT"},
        // Room for any SQL Server name (128 characters).
        {&CZVMSSQLAzureDatabaseConnection::CreateTableNameFieldInfo, u"table_name", u"NVARCHAR(128)"},
        {&CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeySrcDataFieldInfo, u"pk_date_src", u"NVARCHAR(400)"},
        {&CZVMSSQLAzureDatabaseConnection::CreatePrimaryKeyDestDataFieldInfo, u"pk_date_dest", u"NVARCHAR(400)"},
    };
    for (const Expected& e : columns) {
        // The parentheses around connection.*e.make are required, because a call binds tighter
        // than the .* operator.
        std::unique_ptr<CZVFieldInfo> field((connection.*e.make)());
        EXPECT_EQ(field->GetName(), e.name);
        EXPECT_EQ(field->GetSQLType(), e.type);
        // Not nullable matters for the triggers: a single NULL in pk_date_src would keep their NOT
        // IN tests from being true, and no new entries would be written.
        EXPECT_EQ(field->GetNULLable(), 0);
        EXPECT_EQ(field->GetDBType(), dbMSSQLAzure);
    }
    std::unique_ptr<CZVIndexInfo> index(connection.CreatePrimaryKeyIndexInfo());
    EXPECT_EQ(index->GetPrimaryKey(), 1);
    EXPECT_NE(index->GetName().find(u"primary"), std::u16string::npos);
    std::unique_ptr<CZVIndexFieldInfo> entry(connection.CreateIndexFieldInfo());
    EXPECT_EQ(static_cast<CZVMSSQLAzureIndexFieldInfo*>(entry.get())->GetOrder(), 1);
}

}  // namespace
