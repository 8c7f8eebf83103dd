// Which batches take the driver's bulk copy and in what form their values are bound: the plan's cases and the staging's checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/WriteTestSupport.h"
#include "data/ZVBulkLoad.h"
#include "frame/CZVVariant.h"
#include "frame/ZVString.h"

namespace {

using zvtest::Bytes;
using zvtest::Num;
using zvtest::Text;

// The fifth fact is left out here and so takes the member's own default, while the set below
// spells out all five. Value-initialised facts, as in the NoDriver case, mean a driver without
// bulk copy.
const zv::BulkCopyFacts kFreeTds{true, false, false, false};
const zv::BulkCopyFacts kMicrosoft{true, true, true, true, true};
// The flag passed to BulkServerFactsFor is the only difference between the two servers, so the
// cases pick up whatever limits the library itself assigns to each.
const zv::BulkServerFacts kSqlServer = zv::BulkServerFactsFor(false);
const zv::BulkServerFacts kStandIn = zv::BulkServerFactsFor(true);

// The table's last member stays empty, since the tests hand their rows to the planner as a
// separate argument.
zv::RowTable TableOf(std::vector<zv::RowColumn> columns) {
    return zv::RowTable{u"db", u"dbo", u"t", std::move(columns), {}};
}

// One planning situation. A case that expects bulk gives an empty reasonHas, which is never looked
// at.
struct PlanCase {
    const char* name;
    std::vector<zv::RowColumn> columns;
    zv::BulkCopyFacts driver;
    zv::BulkServerFacts server;
    bool triggers;
    bool bulk;
    const char16_t* reasonHas;  // part of the reason when not bulk
};

class BulkPlanTest : public ::testing::TestWithParam<PlanCase> {};

// Plans two rows for the case's table and compares the choice with the expected one. A refusal
// must also name the right cause, so a case cannot pass because some other rule turned the batch
// down.
TEST_P(BulkPlanTest, ChoosesThePathByTheColumnsDriverAndServer) {
    const PlanCase& pc = GetParam();
    const zv::RowTable table = TableOf(pc.columns);
    std::vector<CZVVariant> row(pc.columns.size());
    // Each column gets the value 1, even a datetime one, and the datetime case still plans as
    // bulk: planning does not test whether a value converts, which is left to staging. Filled
    // values also keep absent ones from influencing the choice.
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = Num(u"1");
    // A row is passed as a pointer to its first value, so the vector behind it must outlive the
    // call. Using one row twice gives a batch whose rows agree.
    const std::vector<const CZVVariant*> rows = {row.data(), row.data()};
    const zv::BulkPlan plan = zv::PlanBulkLoad(table, rows, {}, pc.driver, pc.server, pc.triggers);
    EXPECT_EQ(plan.bulk, pc.bulk) << zv::ToUtf8(plan.reason);
    if (!pc.bulk) {
        // Only a fragment is searched for, so the wording around it may change freely.
        EXPECT_NE(plan.reason.find(pc.reasonHas), std::u16string::npos) << zv::ToUtf8(plan.reason);
    }
}

// Many cases come in pairs that change one input: nvarchar with length -1 is refused with kFreeTds
// and accepted with kMicrosoft, and triggers on an int table are refused on kStandIn and accepted
// on kSqlServer. In a column's initialiser the third value is the length or precision, the fourth
// marks identity and the fifth computed. The names become part of the test names, so they must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BulkPlanTest,
    ::testing::Values(
        PlanCase{"Plain", {{u"a", u"int"}, {u"b", u"nvarchar", 10}, {u"c", u"float"}}, kFreeTds, kStandIn, false, true, u""},
        PlanCase{"NoDriver", {{u"a", u"int"}}, zv::BulkCopyFacts{}, kSqlServer, false, false, u"no bulk copy"},
        PlanCase{"MaxWithFreeTds", {{u"a", u"nvarchar", -1}}, kFreeTds, kSqlServer, false, false, u"long values"},
        PlanCase{"MaxWithMicrosoft", {{u"a", u"nvarchar", -1}, {u"b", u"varbinary(max)"}}, kMicrosoft, kSqlServer, false,
                 true, u""},
        PlanCase{"XmlWithFreeTds", {{u"a", u"xml"}}, kFreeTds, kSqlServer, false, false, u"xml"},
        PlanCase{"Datetime2WithFreeTds", {{u"a", u"datetime2"}}, kFreeTds, kSqlServer, false, false, u"date type"},
        PlanCase{"DatetimeWithFreeTds", {{u"a", u"datetime"}, {u"b", u"smalldatetime"}}, kFreeTds, kSqlServer, false,
                 true, u""},
        PlanCase{"DecimalBelow38OnTheStandIn", {{u"a", u"decimal", 18}}, kMicrosoft, kStandIn, false, false,
                 u"decimals"},
        PlanCase{"Decimal38OnTheStandIn", {{u"a", u"decimal", 38}}, kMicrosoft, kStandIn, false, false, u"decimals"},
        PlanCase{"DecimalBelow38OnSqlServer", {{u"a", u"numeric", 10}}, kFreeTds, kSqlServer, false, true, u""},
        PlanCase{"CharOnTheStandIn", {{u"a", u"nchar", 3}}, kFreeTds, kStandIn, false, false, u"char"},
        PlanCase{"TriggersOnTheStandIn", {{u"a", u"int"}}, kFreeTds, kStandIn, true, false, u"triggers"},
        PlanCase{"TriggersOnSqlServer", {{u"a", u"int"}}, kFreeTds, kSqlServer, true, true, u""},
        PlanCase{"SmallmoneyWithFreeTds", {{u"a", u"smallmoney"}}, kFreeTds, kSqlServer, false, false, u"smallmoney"},
        PlanCase{"DatetimeOnTheStandIn", {{u"a", u"datetime"}}, kMicrosoft, kStandIn, false, false, u"millisecond"},
        PlanCase{"SqlVariant", {{u"a", u"sql_variant"}}, kMicrosoft, kSqlServer, false, false, u"no bulk form"},
        PlanCase{"Computed", {{u"a", u"int"}, {u"b", u"int", 0, false, true}}, kMicrosoft, kSqlServer, false, false,
                 u"computed"},
        PlanCase{"RowVersionLeftOut", {{u"a", u"int"}, {u"ts", u"timestamp"}}, kFreeTds, kSqlServer, false, true, u""}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// An empty variant in the identity column counts as not supplied. Two rows with 5 and 1 keep their
// identity and bind columns 0 and 1; two rows without an id bind column 1 alone; one of each
// cannot share a bulk copy, because keepIdentity holds for the whole batch.
TEST(BulkPlan, TheRowsMustAgreeOnSupplyingIdentityValues) {
    const zv::RowTable table = TableOf({{u"id", u"int", 0, true}, {u"v", u"int"}});
    std::vector<CZVVariant> given = {Num(u"5"), Num(u"1")}, absent = {CZVVariant(), Num(u"2")};
    zv::BulkPlan plan = zv::PlanBulkLoad(table, {given.data(), given.data()}, {}, kFreeTds, kSqlServer, false);
    EXPECT_TRUE(plan.bulk);
    EXPECT_TRUE(plan.keepIdentity);
    EXPECT_EQ(plan.positions, (std::vector<int>{0, 1}));
    plan = zv::PlanBulkLoad(table, {absent.data(), absent.data()}, {}, kFreeTds, kSqlServer, false);
    EXPECT_TRUE(plan.bulk);
    EXPECT_FALSE(plan.keepIdentity);
    EXPECT_EQ(plan.positions, (std::vector<int>{1})) << "the server numbers the rows";
    plan = zv::PlanBulkLoad(table, {given.data(), absent.data()}, {}, kFreeTds, kSqlServer, false);
    EXPECT_FALSE(plan.bulk);
}

// The flags run parallel to the columns. The value of b is empty in both calls; only its flag
// decides whether it is left to the default, which rules out bulk, or written as it is.
TEST(BulkPlan, AColumnLeftToItsDefaultKeepsTheRowsOnInsert) {
    const zv::RowTable table = TableOf({{u"a", u"int"}, {u"b", u"int"}});
    std::vector<CZVVariant> row = {Num(u"1"), CZVVariant()};
    EXPECT_FALSE(zv::PlanBulkLoad(table, {row.data()}, {true, false}, kFreeTds, kSqlServer, false).bulk);
    EXPECT_TRUE(zv::PlanBulkLoad(table, {row.data()}, {true, true}, kFreeTds, kSqlServer, false).bulk);
}

// The first three groups are stored with their bytes reversed, so 6F9619FF becomes FF 19 96 6F,
// 8B86 becomes 86 8B and D011 becomes 11 D0; the last eight bytes keep the order of the text.
// Braces and letter case do not matter, but the dashes are required and a single wrong digit at
// the very end rejects the text.
TEST(BulkPlan, GuidTextBecomesTheServersByteOrder) {
    std::uint8_t b[16];
    ASSERT_TRUE(zv::GuidBytes(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", b));
    const std::vector<std::uint8_t> expected = {0xFF, 0x19, 0x96, 0x6F, 0x86, 0x8B, 0x11, 0xD0,
                                                0xB4, 0x2D, 0x00, 0xC0, 0x4F, 0xC9, 0x64, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 16), expected);
    EXPECT_TRUE(zv::GuidBytes(u"6f9619ff-8b86-d011-b42d-00c04fc964ff", b));
    EXPECT_FALSE(zv::GuidBytes(u"6F9619FF8B86D011B42D00C04FC964FF", b));
    EXPECT_FALSE(zv::GuidBytes(u"{6F9619FF-8B86-D011-B42D-00C04FC964FG}", b));
}

// One value for a one-column table. A null text means that no text is compared; the integer is
// then checked only if the plan chose an integer or bit kind, and for other kinds the case proves
// just that staging succeeded.
struct StageCase {
    const char* name;
    zv::RowColumn column;
    int scale;
    CZVVariant value;
    bool staged;
    std::int64_t integer;      // integers and bits
    const char16_t* text;      // text kinds
};

class BulkStageTest : public ::testing::TestWithParam<StageCase> {};

// Runs the plan first, because staging follows the kinds it chose. The driver and server with the
// fewest limits are used so that the plan accepts the column and the result depends on the value
// alone.
TEST_P(BulkStageTest, ValuesAreCheckedAndConvertedBeforeTheyAreBound) {
    const StageCase& sc = GetParam();
    const zv::RowTable table = TableOf({sc.column});
    std::vector<CZVVariant> row = {sc.value};
    const std::vector<const CZVVariant*> rows = {row.data(), row.data()};
    const zv::BulkPlan plan = zv::PlanBulkLoad(table, rows, {}, kMicrosoft, kSqlServer, false, {sc.scale});
    // Fatal on failure, since plan.kinds[0] is read further down.
    ASSERT_TRUE(plan.bulk) << zv::ToUtf8(plan.reason);
    zv::StagedBatch batch;
    std::vector<zv::TextCut> cuts;
    std::u16string error;
    EXPECT_EQ(zv::StageBulkRows(table, plan, rows, batch, &cuts, error), sc.staged) << zv::ToUtf8(error);
    if (!sc.staged) {
        EXPECT_FALSE(error.empty());
        return;
    }
    // One column times two rows gives two cells.
    ASSERT_EQ(batch.cells.size(), 2u);
    const zv::StagedCell& cell = batch.cells[0];
    // Tests the pointer, not the length, so EmptyText with its non-null empty string still
    // verifies a cell of length 0. Text cells hold an offset and length into one buffer shared by
    // the batch.
    if (sc.text) {
        EXPECT_EQ(batch.text.substr(cell.offset, cell.length), sc.text);
    } else if (plan.kinds[0] == zv::BulkValueKind::kInt64 || plan.kinds[0] == zv::BulkValueKind::kBit) {
        EXPECT_EQ(cell.integer, sc.integer);
    }
}

// Numbers are refused rather than rounded: 1.005 has three fraction digits for a scale of 2, and
// 123.5 has three integer digits where decimal(4,2) leaves room for two. Text is cut instead, by
// UTF-16 code units and never inside a surrogate pair: in TextCut the third unit is the first half
// of the emoji, so nvarchar(3) keeps only "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, BulkStageTest,
    ::testing::Values(
        StageCase{"BigintMinimum", {u"v", u"bigint"}, 0, Num(u"-9223372036854775808"), true, INT64_MIN, nullptr},
        StageCase{"BigintOverflow", {u"v", u"bigint"}, 0, Num(u"9223372036854775808"), false, 0, nullptr},
        StageCase{"IntOutOfRange", {u"v", u"int"}, 0, Num(u"2147483648"), false, 0, nullptr},
        StageCase{"TinyintNegative", {u"v", u"tinyint"}, 0, Num(u"-1"), false, 0, nullptr},
        StageCase{"IntNotANumber", {u"v", u"int"}, 0, Text(u"x"), false, 0, nullptr},
        StageCase{"Bit", {u"v", u"bit"}, 0, CZVVariant(u"1", dtBoolean), true, 1, nullptr},
        StageCase{"DecimalExact", {u"v", u"decimal", 38}, 10, Num(u"-1234567890123456789012345678.0123456789"), true, 0,
                  u"-1234567890123456789012345678.0123456789"},
        StageCase{"DecimalTooManyFractionDigits", {u"v", u"decimal", 10}, 2, Num(u"1.005"), false, 0, nullptr},
        StageCase{"DecimalTooManyIntegerDigits", {u"v", u"decimal", 4}, 2, Num(u"123.5"), false, 0, nullptr},
        StageCase{"MoneyExact", {u"v", u"money"}, 4, Num(u"922337203685477.5807"), true, 0, nullptr},
        StageCase{"MoneyTooLarge", {u"v", u"money"}, 4, Num(u"922337203685478"), false, 0, nullptr},
        StageCase{"FloatNotFinite", {u"v", u"float"}, 0, Num(u"inf"), false, 0, nullptr},
        StageCase{"TextCut", {u"v", u"nvarchar", 3}, 0, Text(u"ab\U0001F600c"), true, 0, u"ab"},
        StageCase{"EmptyText", {u"v", u"varchar", 3}, 0, Text(u""), true, 0, u""},
        StageCase{"BytesForText", {u"v", u"nvarchar", 3}, 0, Bytes({1}), false, 0, nullptr},
        StageCase{"TextForBytes", {u"v", u"varbinary", 3}, 0, Text(u"ab"), false, 0, nullptr},
        StageCase{"NotAGuid", {u"v", u"uniqueidentifier"}, 0, Text(u"nope"), false, 0, nullptr}),
    [](const ::testing::TestParamInfo<StageCase>& info) { return std::string(info.param.name); });

// "short" fills the five units exactly and is not reported. "far too long" has 12 units and is cut
// to "far t", reported under its zero-based row 1. With a single column, cells[1] is that row's
// cell.
TEST(BulkStage, CutTextsAreReportedWithTheirRow) {
    const zv::RowTable table = TableOf({{u"v", u"nvarchar", 5}});
    std::vector<CZVVariant> a = {Text(u"short")}, b = {Text(u"far too long")};
    const std::vector<const CZVVariant*> rows = {a.data(), b.data()};
    const zv::BulkPlan plan = zv::PlanBulkLoad(table, rows, {}, kFreeTds, kSqlServer, false);
    zv::StagedBatch batch;
    std::vector<zv::TextCut> cuts;
    std::u16string error;
    ASSERT_TRUE(zv::StageBulkRows(table, plan, rows, batch, &cuts, error));
    ASSERT_EQ(cuts.size(), 1u);
    EXPECT_EQ(cuts[0].row, 1u);
    EXPECT_EQ(cuts[0].length, 12u);
    EXPECT_EQ(cuts[0].cutTo, 5u);
    EXPECT_EQ(batch.text.substr(batch.cells[1].offset, batch.cells[1].length), u"far t");
}

}  // namespace
