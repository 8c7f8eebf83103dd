// Column, index and constraint clauses for the facts a structure read from SQL Server carries.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ExampleDatabase.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"

namespace {

using namespace dialect_test;

// The clause is compared as a whole string, so the trailing and doubled blanks in the expected
// texts are part of what is checked.
struct ColumnCase {
    const char* what;
    // Runs on a fresh field that already has the name c. The order of the calls inside matters in
    // some rows, because one setter could overwrite what another stored.
    std::function<void(CZVMSSQLAzureFieldInfo&)> set;
    const char* clause;
};

// Each row is checked twice, on the field itself and on a copy of it, so a fact that the copy
// constructor forgets shows up as a different clause.
TEST(ExactColumnDDL, ClausesCarryEveryFact) {
    const ColumnCase cases[] = {
        {"identity seed and step", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"int");
             f.SetAutoIncrement(1);
             // The seed and step go into the parentheses in that order, 100 then 5. No NULL or NOT
             // NULL follows an identity clause.
             f.SetAutoIncrementStartValue(100);
             f.SetAutoIncrementStepValue(5);
         }, "INT IDENTITY(100,5) "},
        {"negative seed and step, set before the flag", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"bigint");
             f.SetAutoIncrementStartValue(-10);
             f.SetAutoIncrementStepValue(-2);
             // The flag comes last here, so turning it on must not reset a seed of -10 and a step
             // of -2 to the defaults.
             f.SetAutoIncrement(1);
         }, "BIGINT IDENTITY(-10,-2) "},
        {"identity by default", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"int");
             // Without a seed or step the clause falls back to 1 and 1.
             f.SetAutoIncrement(1);
         }, "INT IDENTITY(1,1) "},
        {"collation", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"varchar");
             f.SetSQLLength(20);
             // NOT NULL appears because of this call. Rows that leave it out, such as the time and
             // datetime2 ones, get NULL, so a new field counts as nullable. COLLATE has to stand
             // between the type and the nullability.
             f.SetNULLable(0);
             f.SetCollation(u"Latin1_General_CS_AS");
         }, "VARCHAR(20) COLLATE Latin1_General_CS_AS NOT NULL "},
        {"computed", [](CZVMSSQLAzureFieldInfo& f) {
             // A computed column takes its type from its expression, so BIGINT does not appear in
             // the clause. The definition is wrapped in one more pair of parentheses: ([b]*(2))
             // becomes (([b]*(2))).
             f.SetSQLType(u"bigint");
             f.SetComputedDefinition(u"([b]*(2))", 0);
         }, "AS (([b]*(2))) "},
        {"computed and persisted", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"bigint");
             f.SetComputedDefinition(u"([b]*(2))", 1);
         }, "AS (([b]*(2))) PERSISTED  "},
        {"computed, persisted, not nullable", [](CZVMSSQLAzureFieldInfo& f) {
             // No type is set at all, which a computed column must tolerate. NOT NULL is written
             // after PERSISTED, since SQL Server accepts it on a computed column only when that
             // column is persisted.
             f.SetComputedDefinition(u"([b]+(1))", 1);
             f.SetNULLable(0);
         }, "AS (([b]+(1))) PERSISTED NOT NULL  "},
        {"time digits", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"time");
             f.SetFractionDigits(3);
         }, "TIME(3) NULL "},
        {"datetime2 with no digits", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"datetime2");
             // Zero is a real digit count and must give DATETIME2(0). The row that never calls
             // this setter gives plain DATETIME2, so "not given" has to be stored as something
             // other than 0.
             f.SetFractionDigits(0);
         }, "DATETIME2(0) NULL "},
        {"datetimeoffset digits", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"datetimeoffset");
             f.SetFractionDigits(4);
         }, "DATETIMEOFFSET(4) NULL "},
        {"digits not given", [](CZVMSSQLAzureFieldInfo& f) { f.SetSQLType(u"datetime2"); }, "DATETIME2 NULL "},
        {"digits mean nothing for datetime", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"datetime");
             // datetime takes no precision argument, so the 3 is dropped; writing DATETIME(3)
             // would make the statement invalid.
             f.SetFractionDigits(3);
         }, "DATETIME NULL "},
        {"a sequence default kept as written", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"int");
             // The text keeps its own parentheses and gets no more. The two blanks before DEFAULT
             // are one that ends the nullability and one that starts the default.
             f.SetServerDefault(u"(NEXT VALUE FOR [dbo].[seq])");
         }, "INT NULL  DEFAULT (NEXT VALUE FOR [dbo].[seq])"},
        {"a text default kept as written", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"varchar");
             f.SetSQLLength(20);
             // The literal stays exactly as the server gave it, with no N prefix and no second
             // round of quoting.
             f.SetServerDefault(u"('none yet')");
         }, "VARCHAR(20) NULL  DEFAULT ('none yet')"},
        {"a named default", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"int");
             f.SetServerDefault(u"((0))");
             // A name turns the default into a named constraint, with the name in brackets between
             // CONSTRAINT and DEFAULT.
             f.SetDefaultName(u"DF_T_c");
         }, "INT NULL  CONSTRAINT [DF_T_c] DEFAULT ((0))"},
        {"a later SetDefault replaces the server's text", [](CZVMSSQLAzureFieldInfo& f) {
             f.SetSQLType(u"int");
             f.SetServerDefault(u"((7))");
             // This must come after SetServerDefault to win. The clause is then built from the
             // value, so 8 is written bare and not in the server's style of ((8)).
             f.SetDefault(std::u16string(u"8"), u"");
         }, "INT NULL  DEFAULT 8"},
    };
    for (const ColumnCase& c : cases) {
        CZVMSSQLAzureFieldInfo field;
        field.SetName(u"c");
        c.set(field);
        EXPECT_EQ(U8(field.GetSQLTypeString()), c.clause) << c.what;
        // The copy is made after the row's setters have run, so it has to carry identity,
        // computed, digit, collation and default facts alike.
        CZVMSSQLAzureFieldInfo copy(field);
        EXPECT_EQ(U8(copy.GetSQLTypeString()), c.clause) << c.what << " (copy)";
    }
}

struct DefaultCase {
    const char16_t* definition;
    // Expected result of IsNormalisableDefault, that is, whether a plain value can be taken out of
    // the definition.
    bool normalisable;
    const char* value;  // the value GetDefault gives; "<null>" for none
};

// The value a host reads: set where the text is a literal, number, NULL or
// a clock or GUID function; the expression is kept either way, so nothing
// is replaced by a made-up value (NEXT VALUE FOR once became DEFAULT 0).
TEST(ExactColumnDDL, ServerDefaultsKeepTheExpressionAndGiveAValueWhereOneExists) {
    // Enclosing parentheses, the N prefix and doubled quotes are undone, so (N'O''Neil') gives
    // O'Neil. A CAST around a single literal gives that literal, but a CAST around (1)+(2) gives
    // no value, because sums are not worked out.
    const DefaultCase cases[] = {
        {u"((0))", true, "0"},
        {u"('none yet')", true, "none yet"},
        {u"'none yet'", true, "none yet"},
        {u"(N'O''Neil')", true, "O'Neil"},
        {u"(getdate())", true, "getdate()"},
        {u"CAST(('none') AS nvarchar(4))", true, "none"},
        {u"CAST((1)+(2) AS int)", false, "<null>"},
        {u"(NEXT VALUE FOR [dbo].[seq])", false, "<null>"},
        {u"(suser_sname())", false, "<null>"},
        {u"((1)+(2))", false, "<null>"},
    };
    for (const DefaultCase& c : cases) {
        CZVMSSQLAzureFieldInfo field;
        field.SetName(u"c");
        const std::string value = c.value;
        // The column type is picked from the expected value so that the two fit: datetime for
        // getdate(), int for 0 and nvarchar for the rest. It is set before the default is handed
        // over.
        field.SetSQLType(value == "getdate()" ? u"datetime" : value == "0" ? u"int" : u"nvarchar");
        field.SetSQLLength(40);
        EXPECT_EQ(CZVMSSQLAzureFieldInfo::IsNormalisableDefault(c.definition), c.normalisable) << U8(c.definition);
        field.SetServerDefault(c.definition);
        // Holds for all rows, including those without a value, so the DDL can still repeat the
        // server's text.
        EXPECT_EQ(field.GetDefaultExpression(), c.definition);
        // GetDefault is dereferenced without a check, so it must return an object even where there
        // is no value; IsNull on that object tells the two apart.
        const std::string read = field.GetDefault()->IsNull() ? "<null>" : U8(field.GetDefault()->GetStringValue());
        EXPECT_EQ(read, value) << U8(c.definition);
    }
}

TEST(ExactColumnDDL, ExpressionsThatWouldEndTheStatementAreRefused) {
    // These cover an early closing parenthesis, an unclosed or surplus one, both comment forms, an
    // open quote or bracket, GO on a line of its own, which client tools take as a batch end, and
    // empty text.
    const char16_t* refused[] = {u"1); DROP TABLE t; --", u"(1", u"1)", u"1 -- x", u"1 /* x */", u"'open",
                                 u"[open", u"a\nGO\nb", u""};
    for (const char16_t* text : refused) {
        EXPECT_FALSE(zv::IsSingleExpression(text)) << U8(text);
        CZVMSSQLAzureFieldInfo field;
        field.SetName(u"c");
        field.SetSQLType(u"int");
        field.SetComputedDefinition(text, 0);
        // The setter is free to drop the text or keep it. If the field still counts as computed,
        // building the clause must throw instead of writing the text.
        if (field.GetComputed()) {
            EXPECT_THROW(field.GetSQLTypeString(), CZVMSSQLAzureException) << U8(text);
        }
        // Clears the computed definition first, so that the next check is about the default
        // expression and not about what was left from the step above.
        field.SetComputedDefinition(u"", 0);
        field.SetDefaultExpression(text);
        // Empty text means no default, so there is nothing to refuse and the clause may be built.
        if (!field.GetDefaultExpression().empty()) {
            EXPECT_THROW(field.GetSQLTypeString(), CZVMSSQLAzureException) << U8(text);
        }
    }
    // Semicolons, comment marks and brackets are harmless inside a literal or a delimited name, so
    // the check must follow quoting and not just search for characters. In the last text a line
    // starts with GO but goes on, so it is no batch separator.
    const char16_t* accepted[] = {u"([b]*(2))", u"(N'a;b--c')", u"([x y]>(0))", u"(\"q;\"+'])')", u"1\nGOOD"};
    for (const char16_t* text : accepted) EXPECT_TRUE(zv::IsSingleExpression(text)) << U8(text);

    CZVMSSQLAzureFieldInfo field;
    field.SetName(u"c");
    field.SetSQLType(u"varchar");
    // A collation is written as a bare word and cannot be quoted, so it has its own check. The
    // setter accepts the text and the throw comes when the clause is built.
    field.SetCollation(u"Latin1; DROP TABLE t");
    EXPECT_THROW(field.GetSQLTypeString(), CZVMSSQLAzureException);
}

TEST(ExactColumnDDL, ValidationNamesAnExpressionThatCannotBeWritten) {
    Example ex;
    auto* bad = AddColumn(ex.orders, u"bad", u"INT", 0, 1);
    // Shows that the column is valid beforehand, so the later code can come only from the
    // expression.
    EXPECT_EQ(bad->GetCorrect(), teNone);
    // Validation reports such text as an error code, while GetSQLTypeString throws for it. A
    // caller can therefore find the problem before any SQL is built.
    bad->SetDefaultExpression(u"0); DROP TABLE x; --");
    EXPECT_EQ(bad->GetCorrect(), teBadExpression);
}

struct IndexCase {
    const char* what;
    std::function<void(CZVMSSQLAzureIndexInfo&)> set;
    const char* statement;  // CreateCommandIndex or, for constraints, BuildIndexInfo
    // Chooses the method under test: BuildIndexInfo for a clause inside CREATE TABLE,
    // CreateCommandIndex for a statement of its own.
    bool constraint;
};

TEST(ExactIndexDDL, FiltersIncludedColumnsClusteringAndConstraints) {
    const IndexCase cases[] = {
        {"filtered unique index", [](CZVMSSQLAzureIndexInfo& i) {
             i.SetUnique(1);
             // The filter already has its parentheses, so WHERE adds none.
             i.SetFilterDefinition(u"([total] IS NOT NULL)");
         }, " CREATE  UNIQUE  NONCLUSTERED  INDEX [IX] ON [dbo].[Orders] ([customer_id]) WHERE ([total] IS NOT NULL);",
         false},
        {"included columns", [](CZVMSSQLAzureIndexInfo& i) { i.SetIncludedColumns({u"total", u"created"}); },
         " CREATE  NONCLUSTERED  INDEX [IX] ON [dbo].[Orders] ([customer_id]) INCLUDE ([total],[created]);", false},
        {"included and filtered", [](CZVMSSQLAzureIndexInfo& i) {
             // INCLUDE has to come before WHERE in the statement, whichever is set first.
             i.SetIncludedColumns({u"total"});
             i.SetFilterDefinition(u"([id]>(10))");
         }, " CREATE  NONCLUSTERED  INDEX [IX] ON [dbo].[Orders] ([customer_id]) INCLUDE ([total]) WHERE ([id]>(10));",
         false},
        {"nonclustered primary key as read", [](CZVMSSQLAzureIndexInfo& i) {
             i.SetPrimaryKey(1);
             i.SetUnique(1);
             // Records that the server itself had this key nonclustered. Without the call a
             // primary key is written as CLUSTERED, as the next row shows.
             i.SetClusteredAsRead(0);
         }, "CONSTRAINT  [IX]  PRIMARY KEY  NONCLUSTERED  ([customer_id])", true},
        {"primary key of another system becomes clustered", [](CZVMSSQLAzureIndexInfo& i) {
             i.SetPrimaryKey(1);
             i.SetUnique(1);
         }, "CONSTRAINT  [IX]  PRIMARY KEY  CLUSTERED  ([customer_id])", true},
        {"UNIQUE constraint", [](CZVMSSQLAzureIndexInfo& i) {
             i.SetUnique(1);
             // With the unique flag alone the index is written as CREATE UNIQUE INDEX; this flag
             // makes it a UNIQUE constraint instead.
             i.SetIsConstraint(1);
         }, "CONSTRAINT  [IX]  UNIQUE  NONCLUSTERED  ([customer_id])", true},
    };
    for (const IndexCase& c : cases) {
        Example ex;
        // Starts as a plain nonclustered index on customer_id, so whatever else the statement
        // holds comes from the row's setters.
        auto* index = AddIndex(ex.orders, u"IX", {u"customer_id"}, 0, 0);
        c.set(*index);
        EXPECT_EQ(U8(c.constraint ? index->BuildIndexInfo() : index->CreateCommandIndex()), c.statement) << c.what;
        CZVMSSQLAzureIndexInfo copy(*index);
        // The table is handed a separate heap object, never the local copy, which goes away at the
        // end of the loop body.
        ex.orders->AddIndex(new CZVMSSQLAzureIndexInfo(copy));
        EXPECT_EQ(copy.GetFilterDefinition(), index->GetFilterDefinition()) << c.what;
        EXPECT_EQ(copy.GetIncludedColumns(), index->GetIncludedColumns()) << c.what;
    }
    Example ex;
    auto* index = AddIndex(ex.orders, u"IX", {u"customer_id"}, 0, 0);
    // Orders has no such column, so writing the statement throws and validation gives
    // teIndexColumns.
    index->SetIncludedColumns({u"nosuch"});
    EXPECT_THROW(index->CreateCommandIndex(), CZVMSSQLAzureException);
    EXPECT_EQ(index->GetCorrect(), teIndexColumns);
    // The unknown column must go first; otherwise the index would have two faults and the code for
    // the filter might not be the one returned.
    index->SetIncludedColumns({});
    index->SetFilterDefinition(u"1=1; DROP TABLE x");
    EXPECT_THROW(index->CreateCommandIndex(), CZVMSSQLAzureException);
    EXPECT_EQ(index->GetCorrect(), teBadExpression);
}

struct NameCase {
    const char* what;
    const char16_t* table;
    const char16_t* name;
    int primaryKey;
    int keepName;
    // The expected name, or null where the name must come back unchanged and within 128
    // characters.
    const char* written;
};

// A name read from SQL Server is its own; a prefix is added only where a
// constraint name of another system would clash in its schema, and never
// past SQL Server's 128 characters.
TEST(ExactIndexDDL, NamesStayUnlessTheyWouldClash) {
    // The rows hold bare pointers into these strings, so both must outlive the array; temporaries
    // written inside the rows would dangle. With a prefix the name would be 100 + 1 + 43 = 144
    // characters long.
    const std::u16string longTable(100, u't');
    const std::u16string longName = u"PK_" + std::u16string(40, u'x');
    const NameCase cases[] = {
        {"primary key named as another table's", u"Orders", u"PK", 1, 0, "Orders_PK"},
        {"the same name read from SQL Server", u"Orders", u"PK", 1, 1, "PK"},
        {"a primary key of its own name", u"Orders", u"PK_Orders", 1, 0, "PK_Orders"},
        {"a plain index named as another table's", u"Orders", u"PK", 0, 0, "PK"},
        {"a prefix past 128 characters", longTable.c_str(), longName.c_str(), 1, 0, nullptr},
    };
    for (const NameCase& c : cases) {
        Example ex;  // Customers has a primary key named PK
        // Removes the indexes Orders came with, so that the key named PK on Customers is the one
        // that can clash.
        ex.orders->indexes.Clear();
        ex.orders->SetName(c.table);
        auto* index = AddIndex(ex.orders, c.name, {u"id"}, c.primaryKey, c.primaryKey);
        // With 1 the name stays PK despite the clash. With 0 a clashing primary key gets the table
        // name and an underscore in front, giving Orders_PK, while a plain index keeps its name,
        // since index names need to be unique only within their table.
        index->SetKeepName(c.keepName);
        if (c.written != nullptr) {
            EXPECT_EQ(U8(index->GetName()), c.written) << c.what;
        } else {
            EXPECT_EQ(index->GetName(), c.name) << c.what;
            EXPECT_LE(index->GetName().size(), 128u) << c.what;
        }
    }
}

TEST(ExactForeignKeys, SelfAndCyclicReferencesAreValid) {
    Example ex;
    AddColumn(ex.customers, u"referrer", u"INT", 0, 1);
    // The key points at its own table, so the lookup of the referenced table must also find the
    // one that holds the key.
    auto* self = AddForeignKey(ex.customers, u"FK_Customers_Referrer", u"Customers", {{u"referrer", u"id"}});
    AddColumn(ex.customers, u"last_order", u"INT", 0, 1);
    // Orders already refers to Customers, so this key closes a circle between the two tables.
    auto* back = AddForeignKey(ex.customers, u"FK_Customers_LastOrder", u"Orders", {{u"last_order", u"id"}});
    // Binding comes after both keys and their columns exist, because keys name their tables and
    // columns by text that has to be resolved to objects.
    ex.db->BindMembers();
    ex.db->CollectObjects();
    EXPECT_EQ(self->GetCorrect(), teNone);
    EXPECT_EQ(back->GetCorrect(), teNone);
    // The key that was there before must stay valid once its target refers back.
    EXPECT_EQ(ex.ordersCustomer->GetCorrect(), teNone);
}

TEST(ExactSequenceDDL, Statements) {
    ZVSequenceInfo s;
    s.schema = u"sales";
    // The closing bracket is doubled inside the delimited name, giving [order]]no].
    s.name = u"order]no";
    s.type = u"int";
    // Numbers are held as text, so they are checked before being written without quotes.
    s.start = u"100";
    s.increment = u"-5";
    s.minimum = u"-2147483648";
    s.maximum = u"2147483647";
    // With cycle and cache left alone, NO CYCLE is written and no cache clause at all, which
    // leaves the cache size to the server.
    EXPECT_EQ(U8(zv::CreateSequenceSQL(s)), "CREATE SEQUENCE [sales].[order]]no] AS [int] START WITH 100 INCREMENT BY "
                                            "-5 MINVALUE -2147483648 MAXVALUE 2147483647 NO CYCLE;");
    s.cycle = 1;
    // Zero means NO CACHE, which differs from a cache that was never set; a positive number is
    // written as CACHE 50.
    s.cache = 0;
    // An empty limit leaves its clause out, so neither MINVALUE nor MAXVALUE appears.
    s.minimum.clear();
    s.maximum.clear();
    EXPECT_EQ(U8(zv::CreateSequenceSQL(s)),
              "CREATE SEQUENCE [sales].[order]]no] AS [int] START WITH 100 INCREMENT BY -5 CYCLE NO CACHE;");
    s.cache = 50;
    EXPECT_NE(U8(zv::CreateSequenceSQL(s)).find(" CYCLE CACHE 50;"), std::string::npos);
    s.start = u"1; DROP TABLE x";
    EXPECT_THROW(zv::CreateSequenceSQL(s), CZVMSSQLAzureException);
    // Puts a good start back, so that the next throw is due to the type alone.
    s.start = u"1";
    s.type = u"int; DROP TABLE x";
    EXPECT_THROW(zv::CreateSequenceSQL(s), CZVMSSQLAzureException);
}

}  // namespace
