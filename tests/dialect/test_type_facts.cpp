// Unit tests of the one table of SQL type facts: national text, long legacy types, comparability, exactness, date kinds.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "dialect/ZVSqlTypeFacts.h"
#include "frame/ZVString.h"

namespace {

using zv::SqlDateKind;
using zv::SqlTypeGroup;

// One type with the facts expected for it. All five are compared, so a new row has to state each
// of them.
struct FactCase {
    const char16_t* type;  // as a column reports it
    SqlTypeGroup group;
    // National text is Unicode text. ntext and xml count as well, although neither is comparable.
    bool national;
    // Marks text, ntext and image. The (max) types are long too but do not count, as varchar(max)
    // and VARBINARY(MAX) show.
    bool longLegacy;
    // False for the long legacy types, xml, row versions, sql_variant, geography and unknown
    // names.
    bool comparable;
    // Set apart from kNone just for types in the group kDate. timestamp is not among them: it is a
    // row version and holds no time.
    SqlDateKind date;
};

// The fixture has no state of its own; it exists to carry the row into the test.
class TypeFacts : public testing::TestWithParam<FactCase> {};

TEST_P(TypeFacts, AreTheTypesOwn) {
    const FactCase& c = GetParam();
    // The lookup has to cope with the type as written, so NVARCHAR(20) must find the same facts as
    // nvarchar, and DateTimeOffset those of its lower-case form.
    const zv::SqlTypeFacts& f = zv::TypeFacts(c.type);
    EXPECT_EQ(f.group, c.group);
    EXPECT_EQ(f.national, c.national);
    EXPECT_EQ(f.longLegacy, c.longLegacy);
    EXPECT_EQ(f.comparable, c.comparable);
    EXPECT_EQ(f.date, c.date);
}

// A name the table does not know, such as "no such type", gives kOther with all flags false and
// not an error. Callers therefore get an answer for any text.
INSTANTIATE_TEST_SUITE_P(
    Types, TypeFacts,
    testing::Values(FactCase{u"nvarchar", SqlTypeGroup::kText, true, false, true, SqlDateKind::kNone},
                    FactCase{u"NVARCHAR(20)", SqlTypeGroup::kText, true, false, true, SqlDateKind::kNone},
                    // SYSNAME is national text like NVARCHAR(128), wherever it is asked about.
                    FactCase{u"sysname", SqlTypeGroup::kText, true, false, true, SqlDateKind::kNone},
                    FactCase{u"varchar(max)", SqlTypeGroup::kText, false, false, true, SqlDateKind::kNone},
                    FactCase{u"char", SqlTypeGroup::kText, false, false, true, SqlDateKind::kNone},
                    FactCase{u"ntext", SqlTypeGroup::kText, true, true, false, SqlDateKind::kNone},
                    FactCase{u"text", SqlTypeGroup::kText, false, true, false, SqlDateKind::kNone},
                    FactCase{u"xml", SqlTypeGroup::kText, true, false, false, SqlDateKind::kNone},
                    FactCase{u"image", SqlTypeGroup::kBinary, false, true, false, SqlDateKind::kNone},
                    FactCase{u"VARBINARY(MAX)", SqlTypeGroup::kBinary, false, false, true, SqlDateKind::kNone},
                    FactCase{u"binary(4)", SqlTypeGroup::kBinary, false, false, true, SqlDateKind::kNone},
                    FactCase{u"timestamp", SqlTypeGroup::kRowVersion, false, false, false, SqlDateKind::kNone},
                    FactCase{u"rowversion", SqlTypeGroup::kRowVersion, false, false, false, SqlDateKind::kNone},
                    FactCase{u"float", SqlTypeGroup::kApproxNumber, false, false, true, SqlDateKind::kNone},
                    FactCase{u"decimal(38,38)", SqlTypeGroup::kExactNumber, false, false, true, SqlDateKind::kNone},
                    FactCase{u"money", SqlTypeGroup::kExactNumber, false, false, true, SqlDateKind::kNone},
                    FactCase{u"bit", SqlTypeGroup::kBit, false, false, true, SqlDateKind::kNone},
                    FactCase{u"date", SqlTypeGroup::kDate, false, false, true, SqlDateKind::kDate},
                    FactCase{u"time(7)", SqlTypeGroup::kDate, false, false, true, SqlDateKind::kTime},
                    FactCase{u"datetime", SqlTypeGroup::kDate, false, false, true, SqlDateKind::kDateTime},
                    FactCase{u"smalldatetime", SqlTypeGroup::kDate, false, false, true, SqlDateKind::kSmallDateTime},
                    FactCase{u"datetime2(7)", SqlTypeGroup::kDate, false, false, true, SqlDateKind::kDateTime2},
                    FactCase{u"DateTimeOffset", SqlTypeGroup::kDate, false, false, true, SqlDateKind::kDateTimeOffset},
                    FactCase{u"uniqueidentifier", SqlTypeGroup::kGuid, false, false, true, SqlDateKind::kNone},
                    FactCase{u"sql_variant", SqlTypeGroup::kOther, false, false, false, SqlDateKind::kNone},
                    FactCase{u"geography", SqlTypeGroup::kOther, false, false, false, SqlDateKind::kNone},
                    FactCase{u"no such type", SqlTypeGroup::kOther, false, false, false, SqlDateKind::kNone}),
    [](const testing::TestParamInfo<FactCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names and wants them
        // unique. Dropping the rest turns decimal(38,38) into decimal3838, so two rows that differ
        // just in punctuation or blanks would collide.
        std::string name;
        for (char c : zv::ToUtf8(info.param.type))
            if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        return name;
    });

// FactCase has no column for this flag, so it is tested here. float and real are both approximate
// numbers, and the flag is what separates the 4-byte real from float.
TEST(TypeFactsSingle, OnlyRealIsASingle) {
    EXPECT_TRUE(zv::TypeFacts(u"real").single);
    EXPECT_FALSE(zv::TypeFacts(u"float").single);
}

}  // namespace
