// zvmssql copy and sync: table selection, content-sum parts, key texts and the statements built from them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ZVCopy.h"
#include "app/ZVCopySql.h"
#include "app/ZVSync.h"
#include "frame/ZVString.h"
#include "support/ToolRunner.h"

namespace {

namespace sql = zvapp::copysql;

// MatchesPattern takes the pattern first and the text second, and both fields have the same type,
// so a row with the two swapped would still compile.
struct PatternCase {
    const char16_t* pattern;
    const char16_t* text;
    bool matches;
};

TEST(CopySelection, PatternsMatchLikeShellGlobsIgnoringCase) {
    // A star may stand for nothing, so "*" matches the empty text, while "?" needs exactly one
    // character and "o?ders" fails on "oders". In "xxaxxbxb" the first b after the a is not the
    // end of the text, so the last star has to stretch on to the final b; in "xxaxxbxc" no b ends
    // the text and the match fails. The dot is an ordinary character.
    const PatternCase cases[] = {
        {u"orders", u"orders", true},   {u"orders", u"Orders", true},     {u"orders", u"orders2", false},
        {u"ord*", u"orders", true},     {u"*s", u"orders", true},         {u"*", u"", true},
        {u"o?ders", u"orders", true},   {u"o?ders", u"oders", false},     {u"*a*b*", u"xxaxxbxx", true},
        {u"*a*b", u"xxaxxbxb", true},   {u"*a*b", u"xxaxxbxc", false},    {u"sales.*", u"sales.orders", true},
        {u"sales.*", u"salesx.orders", false}, {u"", u"", true},          {u"", u"a", false},
    };
    for (const PatternCase& c : cases)
        EXPECT_EQ(sql::MatchesPattern(c.pattern, c.text), c.matches)
            << zv::ToUtf8(c.pattern) << " ~ " << zv::ToUtf8(c.text);
}

TEST(CopySelection, SchemasIncludeAndExcludeCombine) {
    // One selection object is used throughout and gains a filter at each stage, so later checks
    // also depend on the filters set earlier.
    sql::Selection s;
    EXPECT_TRUE(sql::Selects(s, u"dbo", u"t")) << "an empty selection takes every table";
    s.schemas = {u"Sales"};
    EXPECT_TRUE(sql::Selects(s, u"sales", u"t"));
    EXPECT_FALSE(sql::Selects(s, u"dbo", u"t"));
    // A pattern with a dot is compared with schema and table together. The table items passes the
    // schema filter but fits neither include pattern, so it is left out.
    s.include = {u"ord*", u"sales.customers"};
    EXPECT_TRUE(sql::Selects(s, u"sales", u"orders")) << "a pattern without schema matches the bare name";
    EXPECT_TRUE(sql::Selects(s, u"sales", u"customers"));
    EXPECT_FALSE(sql::Selects(s, u"sales", u"items"));
    // The table orders_old still matches the include pattern "ord*", so its refusal shows that an
    // exclude pattern wins over an include pattern.
    s.exclude = {u"*_old"};
    EXPECT_FALSE(sql::Selects(s, u"sales", u"orders_old"));
    EXPECT_TRUE(sql::IsToolTable(u"history_store"));
    EXPECT_TRUE(sql::IsToolTable(u"ZVMSSQL_STATE"));
    EXPECT_FALSE(sql::IsToolTable(u"orders"));
}

struct PartCase {
    const char16_t* type;
    const char16_t* part;  // empty: no part
};

TEST(CopyContentSum, EachTypeHasATextFormThatKeepsItsDistinctions) {
    // NULL becomes "~" and the part ends in "|". Character text carries its byte length in front,
    // so "ab" gives "4:ab|" and an empty string "0:|", which cannot be confused with NULL or run
    // into the next column. FLOAT and REAL go through their raw bytes because a plain cast to text
    // would round them. Row version columns yield no part, since the server assigns their values
    // itself and a copy cannot carry them over.
    const PartCase cases[] = {
        {u"int", u"ISNULL(CAST([c] AS NVARCHAR(100)), N'~') + N'|'"},
        {u"decimal", u"ISNULL(CAST([c] AS NVARCHAR(100)), N'~') + N'|'"},
        {u"uniqueidentifier", u"ISNULL(CAST([c] AS NVARCHAR(100)), N'~') + N'|'"},
        {u"float", u"ISNULL(CAST(CAST(CAST([c] AS BINARY(8)) AS BIGINT) AS NVARCHAR(20)), N'~') + N'|'"},
        {u"REAL", u"ISNULL(CAST(CAST(CAST([c] AS BINARY(4)) AS INT) AS NVARCHAR(20)), N'~') + N'|'"},
        {u"money", u"ISNULL(CONVERT(NVARCHAR(64), [c], 2), N'~') + N'|'"},
        {u"datetime2", u"ISNULL(CONVERT(NVARCHAR(64), [c], 121), N'~') + N'|'"},
        {u"datetimeoffset", u"ISNULL(CONVERT(NVARCHAR(64), [c], 121), N'~') + N'|'"},
        {u"nvarchar",
         u"ISNULL(CAST(DATALENGTH(CAST([c] AS NVARCHAR(MAX))) AS NVARCHAR(20)) + N':' + CAST([c] AS NVARCHAR(MAX)), "
         u"N'~') + N'|'"},
        {u"text",
         u"ISNULL(CAST(DATALENGTH(CAST(CAST([c] AS VARCHAR(MAX)) AS NVARCHAR(MAX))) AS NVARCHAR(20)) + N':' + "
         u"CAST(CAST([c] AS VARCHAR(MAX)) AS NVARCHAR(MAX)), N'~') + N'|'"},
        {u"varbinary",
         u"ISNULL(CAST(DATALENGTH(CAST([c] AS VARBINARY(MAX))) AS NVARCHAR(20)) + N'.' + CAST(CAST(CAST(HASHBYTES("
         u"'SHA2_256', CAST([c] AS VARBINARY(MAX))) AS BINARY(8)) AS BIGINT) AS NVARCHAR(20)), N'~') + N'|'"},
        {u"timestamp", u""},
        {u"rowversion", u""},
    };
    for (const PartCase& c : cases) EXPECT_EQ(sql::ContentPart({u"c", c.type}), c.part) << zv::ToUtf8(c.type);
    // Only a fragment is checked here: the base type has to enter the sum, or the number 1 and the
    // string "1" held in a variant could look alike.
    EXPECT_NE(sql::ContentPart({u"v", u"sql_variant"}).find(u"SQL_VARIANT_PROPERTY([v], 'BaseType')"),
              std::u16string::npos);
}

TEST(CopyContentSum, TheQueryHashesEveryRowAndSumsTheDigests) {
    // The schema name holds a closing bracket, which must be doubled inside [ ], and the row
    // version column sits in the middle so that a stray " + " around its empty part would show.
    const std::u16string q =
        sql::ContentSumQuery(u"s]x", u"t", {{u"a", u"int"}, {u"ts", u"timestamp"}, {u"b", u"nvarchar"}});
    // Eight bytes of the row's hash become a BIGINT, and these are added up as DECIMAL(38, 0)
    // because a BIGINT sum could overflow. Addition makes the result independent of row order, and
    // repeated rows still count, so no ORDER BY is needed.
    EXPECT_EQ(q,
              u"SELECT COUNT_BIG(*), SUM(CAST(h AS DECIMAL(38, 0))) FROM (SELECT CAST(CAST(HASHBYTES('SHA2_256', " +
                  sql::ContentPart({u"a", u"int"}) + u" + " + sql::ContentPart({u"b", u"nvarchar"}) +
                  u") AS BINARY(8)) AS BIGINT) AS h FROM [s]]x].[t]) AS r");
    EXPECT_NE(sql::ContentSumQuery(u"s", u"t", {{u"ts", u"timestamp"}}).find(u"HASHBYTES('SHA2_256', N'')"),
              std::u16string::npos)
        << "a table of row versions only still counts its rows";
}

TEST(CopyForeignKeys, TheKeyIsAddedWithItsColumnsActionsAndState) {
    sql::ForeignKeyFact k;
    k.name = u"fk_a";
    k.schema = u"sales";
    k.table = u"orders";
    k.referencedSchema = u"crm";
    k.referencedTable = u"customers";
    // The two column lists are paired by position: cust refers to id, and site to site.
    k.columns = {u"cust", u"site"};
    k.referencedColumns = {u"id", u"site"};
    k.onDelete = u"CASCADE";
    k.onUpdate = u"SET_NULL";
    EXPECT_EQ(sql::AddForeignKeyStatement(k),
              u"ALTER TABLE [sales].[orders] ADD CONSTRAINT [fk_a] FOREIGN KEY ([cust], [site]) REFERENCES "
              u"[crm].[customers] ([id], [site]) ON DELETE CASCADE ON UPDATE SET NULL");
    // The same key is changed in place. An action that is not recognised falls back to NO ACTION,
    // and the disabled state needs a second statement because a newly added constraint starts out
    // enabled.
    k.disabled = true;
    k.onDelete = u"SET_DEFAULT";
    k.onUpdate = u"whatever";
    EXPECT_EQ(sql::AddForeignKeyStatement(k),
              u"ALTER TABLE [sales].[orders] ADD CONSTRAINT [fk_a] FOREIGN KEY ([cust], [site]) REFERENCES "
              u"[crm].[customers] ([id], [site]) ON DELETE SET DEFAULT ON UPDATE NO ACTION; ALTER TABLE "
              u"[sales].[orders] NOCHECK CONSTRAINT [fk_a]");
    EXPECT_EQ(sql::DropForeignKeyStatement(k), u"ALTER TABLE [sales].[orders] DROP CONSTRAINT [fk_a]");
}

TEST(CopyForeignKeys, TablesComeAfterTheTablesTheyReference) {
    using zvapp::TableName;
    // The ordering needs only the table names, so the constraint name and the column lists stay
    // empty.
    auto key = [](std::u16string table, std::u16string referenced) {
        sql::ForeignKeyFact k;
        k.schema = k.referencedSchema = u"s";
        k.table = std::move(table);
        k.referencedTable = std::move(referenced);
        return k;
    };
    const std::vector<TableName> tables = {{u"s", u"items"}, {u"s", u"orders"}, {u"s", u"customers"},
                                           {u"s", u"a"},     {u"s", u"b"}};
    // items -> orders -> customers; a self-reference; a <-> b a cycle.
    const auto order = zvapp::ReferencedFirst(
        tables, {key(u"items", u"orders"), key(u"orders", u"customers"), key(u"customers", u"customers"),
                 key(u"a", u"b"), key(u"b", u"a"), key(u"items", u"elsewhere")});
    // The expected order is that of a depth-first walk over the given list. Starting at items it
    // goes to orders and then customers, whose key to itself is passed over, and emits them on the
    // way back. From a it reaches b, whose reference to a is already in progress, so b comes out
    // first. The key to "elsewhere", which is not in the list, adds nothing.
    std::vector<std::u16string> names;
    for (const TableName& t : order) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"customers", u"orders", u"items", u"b", u"a"}));
}

TEST(CopyState, StateRowsAreReplacedWhole) {
    // The delete and the insert name the same kind, schema and table, so recording a state again
    // leaves one row for them. The quote in s'x is doubled in both statements.
    EXPECT_EQ(sql::RecordStateStatement(sql::kCopied, u"s'x", u"t", u"5 rows"),
              u"DELETE FROM [dbo].[zvmssql_state] WHERE kind = N'copied' AND table_schema = N's''x' AND table_name = "
              u"N't'; INSERT INTO [dbo].[zvmssql_state] (kind, table_schema, table_name, state_value) VALUES "
              u"(N'copied', N's''x', N't', N'5 rows')");
    // The OBJECT_ID guard lets the statement run again when the table already exists.
    EXPECT_NE(sql::CreateStateTableStatement().find(u"IF OBJECT_ID(N'[dbo].[zvmssql_state]', N'U') IS NULL"),
              std::u16string::npos);
}

TEST(SyncKeys, ConditionsSeekExactPartsAndMatchTheTriggersKeyText) {
    const std::vector<sql::ColumnFact> key = {
        {u"id", u"int"}, {u"code", u"varchar"}, {u"name", u"nvarchar"}, {u"at", u"datetime"}, {u"n", u"int"}};
    // The VARCHAR value gets a plain literal, because an N'' literal would make the server convert
    // the column and could cost the index seek. The DATETIME column has a value but yields no
    // condition of its own; it is covered by the final comparison with the whole key text, which
    // is present in either case.
    EXPECT_EQ(sql::KeyCondition(key, {u"5", u"o'k", u"\u00e4", u"2020-01-01T00:00:00", std::nullopt}, u"EXPR",
                                u"<q>'</q>"),
              u"[id] = N'5' AND [code] = 'o''k' AND [name] = N'\u00e4' AND [n] IS NULL AND EXPR = N'<q>''</q>'");
    EXPECT_EQ(sql::KeyCondition(key, {}, u"EXPR", u"<id>5"), u"EXPR = N'<id>5'")
        << "a text that could not be read is found by the expression alone";
    EXPECT_EQ(sql::AnyOf({u"a = 1", u"b = 2"}), u"(a = 1) OR (b = 2)");
}

TEST(SyncKeys, EveryKeyNamedIsReplayedOnceAndKeyChangesNameTheOldKeyToo) {
    std::vector<zv::HistoryEntry> entries(4);
    entries[0] = {u"2027-01-01 10:00:00", 1, u"t", u"<id>1</id>", u"<id>1</id>"};
    entries[1] = {u"2027-01-01 10:00:05", 2, u"t", u"<id>3</id>", u"<id>2</id>"};  // key 2 became 3
    entries[2] = {u"2027-01-01 09:59:59", 3, u"t", u"<id>2</id>", u"<id>2</id>"};
    entries[3] = {u"2027-01-01 10:00:01", 3, u"t", u"<id>4</id>", u"<id>4</id>"};
    const zvapp::HistoryKeys keys = zvapp::KeysOfEntries(entries);
    // Entry 1 names its new key 3 before its old key 2, so entry 2, which names key 2 again, adds
    // nothing. Keys stay in the order of their first appearance.
    EXPECT_EQ(keys.keys, (std::vector<std::u16string>{u"<id>1</id>", u"<id>3</id>", u"<id>2</id>", u"<id>4</id>"}));
    // The mark is the latest time, not that of the last entry: entry 3 comes last but is four
    // seconds older than entry 1.
    EXPECT_EQ(keys.newestMark, u"2027-01-01 10:00:05");
    EXPECT_TRUE(zvapp::KeysOfEntries({}).newestMark.empty());
}

}  // namespace

namespace {

// The tool refuses a copy or sync whose target is the source itself,
// before it connects anywhere.
TEST(CopyTool, TheTargetMustBeAnotherDatabase) {
    std::string why;
    const std::string tool = zvtest::ToolPath(why);
    if (tool.empty()) GTEST_SKIP() << why;
    // Unsetting ZVMSSQL_SETTINGS keeps the local user's settings out of the run. Names under
    // .invalid are reserved and never resolve, so no real server can be reached.
    const std::string env = "-u ZVMSSQL_SETTINGS ZVMSSQL_HOST=nowhere.invalid ZVMSSQL_DATABASE=Sales";
    for (const char* command : {"copy", "sync"}) {
        zvtest::ToolRun none = zvtest::RunTool(tool, command, env);
        EXPECT_EQ(none.rc, 2) << none.out;
        EXPECT_NE(none.out.find("needs a target database other than the source"), std::string::npos) << none.out;
        // No target host is given, so the target falls back to the source server, and "sales"
        // counts as the source's "Sales" despite the different case.
        zvtest::ToolRun same = zvtest::RunTool(tool, std::string(command) + " --target-database sales", env);
        EXPECT_EQ(same.rc, 2) << "the same database on the same server\n" << same.out;
        // Database x differs from the source, so the port is the only thing left to refuse, and
        // the message has to name the option.
        zvtest::ToolRun port = zvtest::RunTool(tool, std::string(command) + " --target-port 0 --target-database x", env);
        EXPECT_EQ(port.rc, 2) << port.out;
        EXPECT_NE(port.out.find("--target-port"), std::string::npos) << port.out;
    }
    zvtest::ToolRun jobs = zvtest::RunTool(tool, "copy --target-database x --jobs 0", env);
    EXPECT_EQ(jobs.rc, 2) << jobs.out;
}

}  // namespace
