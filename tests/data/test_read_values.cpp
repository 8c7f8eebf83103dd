// Value rules of the table-data cursor: storing values into a row, identity detection and the conversion helpers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "data/DataTestSupport.h"
#include "data/ZVValueConversion.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVOleDate.h"
#include "support/ScriptedProvider.h"

using zvtest::GivenTable;
using zvtest::OpenRecordset;
using zvtest::ResultSet;

namespace {

// Stores values into the row buffer of a recordset in add mode and reads the raw slot back. The
// table is described in memory and the provider's answer is scripted, so the rules run without a
// server. SetFieldValue takes a value by column index or by name, converts it for the column's
// type and answers 1 or 0. The column order is part of the fixture: the tests address id as 0 and
// n as 4, and use 6 as the first index past the end.
class StoreTest : public zvtest::ScriptedConnectionTest {
protected:
    void SetUp() override {
        ScriptedConnectionTest::SetUp();
        // After the type name come the length, whether NULL is allowed and whether the column is
        // the identity. So d is a datetime that refuses NULL and dn is its nullable twin, which
        // lets the same input be tried against both.
        m_table = std::make_unique<GivenTable>(
            &m_connection, u"dbo", u"t",
            std::vector<zvtest::ColumnSpec>{{u"id", u"int", 0, 0, 1},
                                            {u"d", u"datetime", 0, 0},
                                            {u"dn", u"datetime", 0, 1},
                                            {u"d2", u"datetime2", 0, 1},
                                            {u"n", u"int"},
                                            {u"s", u"nvarchar", 20}});
        // The result has to be queued before GetNextRecordset, which runs the query that takes it.
        // It names only id, yet slots up to 5 are used later, so the row buffer follows the
        // table's columns and not those of the result.
        m_provider->QueueResult(ResultSet().Column(u"id", adInteger));
        m_rs.GetNextRecordset(m_table.get(), nullptr, 0);
        // SetFieldValue answers 0 in read and delete mode, so without this step the store cases
        // would be refused.
        m_rs.SetMode(CZVMSSQLAzureRecordset::emAdd);
    }
    // Declared before m_rs and therefore destroyed after it, because the recordset was opened with
    // a plain pointer to this table.
    std::unique_ptr<GivenTable> m_table;
    OpenRecordset m_rs;
};

struct StoreCase {
    const char* name;
    const char16_t* column;
    const char16_t* input;  // null: a NULL value
    // Expected return of SetFieldValue. With 0 the test stops after checking that the slot is
    // NULL, so stored and type then have no effect.
    int result;
    const char16_t* stored;  // null: NULL
    int type;
};

class StoreRules : public StoreTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreRules, NormalisesForTheColumnType) {
    const StoreCase& c = GetParam();
    // Input text is tagged dtString whatever the column is, so a different type found in the slot
    // can only come from the column.
    CZVVariant value = c.input ? CZVVariant(std::u16string(c.input), dtString) : CZVVariant();
    // SetFieldValue gets a pointer to a value it could change; this copy shows whether it did.
    const CZVVariant given = value;
    const int position = m_table->GetFieldIndexByName(c.column);
    ASSERT_EQ(m_rs.SetFieldValue(std::u16string(c.column), &value), c.result);
    EXPECT_TRUE(value == given) << "the host's value object is not rewritten";
    const CZVVariant& slot = m_rs.RowBuffer()[static_cast<std::size_t>(position)];
    if (!c.result) {
        EXPECT_TRUE(slot.IsNull());
        return;
    }
    if (c.stored) {
        EXPECT_EQ(CZVVariant(slot).GetStringValue(), c.stored);
    } else {
        EXPECT_TRUE(slot.IsNull());
    }
    // The type is checked for NULL slots too: empty text for n leaves a NULL that is still typed
    // dtNumber.
    EXPECT_EQ(slot.GetType(), c.type);
}

// datetime starts in 1753 on the server, datetime2 does not. Year 1200 therefore stays as it is in
// d2, while in d the date becomes 1753-01-01 and the time 10:20:30.5 is kept. Infinity or empty
// text gives that first day at midnight when the column refuses NULL, as in d; infinity in the
// nullable dn gives NULL. A zone is dropped without shifting the hour, so 13:07 at +02 stays
// 13:07.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreRules,
    ::testing::Values(
        StoreCase{"DatetimeFractionCutToThree", u"d", u"2011-05-04 13:07:09.1234567", 1, u"2011-05-04 13:07:09.123",
                  dtDateTime},
        StoreCase{"Datetime2KeepsSevenDigits", u"d2", u"2011-05-04 13:07:09.1234567", 1,
                  u"2011-05-04 13:07:09.1234567", dtDateTime},
        StoreCase{"Datetime2BeforeSeventeenFiftyThree", u"d2", u"1200-03-04 10:20:30.5", 1, u"1200-03-04 10:20:30.5",
                  dtDateTime},
        StoreCase{"DatetimeBeforeSeventeenFiftyThree", u"d", u"1200-03-04 10:20:30.5", 1, u"1753-01-01 10:20:30.5",
                  dtDateTime},
        StoreCase{"TimeAlone", u"d", u"10:20:30", 1, u"10:20:30", dtDateTime},
        StoreCase{"ZoneDropped", u"d", u"2011-05-04T13:07:09.5+02", 1, u"2011-05-04 13:07:09.5", dtDateTime},
        StoreCase{"NotADateRefused", u"d", u"next tuesday", 0, nullptr, dtDateTime},
        StoreCase{"InfinityNotNullable", u"d", u"-Infinity", 1, u"1753-01-01 00:00:00", dtDateTime},
        StoreCase{"EmptyNotNullable", u"d", u"", 1, u"1753-01-01 00:00:00", dtDateTime},
        StoreCase{"InfinityNullable", u"dn", u"infinity", 1, nullptr, dtDateTime},
        StoreCase{"NullNullable", u"d2", nullptr, 1, nullptr, dtDateTime},
        StoreCase{"EmptyNumberIsNull", u"n", u"", 1, nullptr, dtNumber},
        StoreCase{"NumberTyped", u"n", u"12", 1, u"12", dtNumber},
        StoreCase{"TextTyped", u"s", u"it's", 1, u"it's", dtString}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

// Refusals are answers of 0, not exceptions, and they leave the slot untouched.
TEST_F(StoreTest, RefusesOutsideWritingModesAndUnknownColumns) {
    CZVVariant v(u"1", dtString);
    // Six columns make 0 to 5 the valid indexes; -1 and 6 lie just outside on either side.
    EXPECT_EQ(m_rs.SetFieldValue(-1, &v), 0);
    EXPECT_EQ(m_rs.SetFieldValue(6, &v), 0);
    EXPECT_EQ(m_rs.SetFieldValue(std::u16string(u"nope"), &v), 0);
    // A null pointer is refused. Storing NULL takes a variant that is NULL, as in the Increment
    // test.
    EXPECT_EQ(m_rs.SetFieldValue(4, nullptr), 0);
    m_rs.SetMode(CZVMSSQLAzureRecordset::emRead);
    EXPECT_EQ(m_rs.SetFieldValue(4, &v), 0);
    m_rs.SetMode(CZVMSSQLAzureRecordset::emDelete);
    EXPECT_EQ(m_rs.SetFieldValue(std::u16string(u"n"), &v), 0);
    EXPECT_TRUE(m_rs.RowBuffer()[4].IsNull());
}

// The answer follows the present content of the identity slot: NULL gives 0, the value 7 gives 1,
// and NULL again gives 0. It is not latched by an earlier value.
TEST_F(StoreTest, IncrementWhenTheIdentityColumnHasAValue) {
    EXPECT_EQ(m_rs.Increment(), 0);
    CZVVariant seven(u"7", dtString);
    ASSERT_EQ(m_rs.SetFieldValue(0, &seven), 1);
    EXPECT_EQ(m_rs.Increment(), 1);
    CZVVariant none;
    ASSERT_EQ(m_rs.SetFieldValue(0, &none), 1);
    EXPECT_EQ(m_rs.Increment(), 0);
}

// Expected mapping of one text under one SQL type name. A null text leaves only the variant type
// to be checked, as for VT_BOOL, VT_NULL and VT_EMPTY.
struct AdoCase {
    const char* name;
    const char16_t* type;
    const char16_t* input;  // null: NULL
    VARTYPE vt;
    const char16_t* text;  // the result's text (ToString), for non-empty results
};

class ToAdo : public ::testing::TestWithParam<AdoCase> {};

TEST_P(ToAdo, MapsBySqlType) {
    const AdoCase& c = GetParam();
    // Even date text is tagged dtNumber here, so the mapping has to rest on the SQL type name and
    // not on the variant's own type.
    CZVVariant v = c.input ? CZVVariant(std::u16string(c.input), dtNumber) : CZVVariant();
    const ZVAdoValue out = zv::VariantToAdoValue(v, c.type);
    EXPECT_EQ(out.Type(), c.vt) << zv::ToUtf8(zv::VarTypeName(out.Type()));
    if (c.text) {
        EXPECT_EQ(out.ToString(), c.text);
    }
}

// The numbers sit where a narrower type would fail: 70000 needs more than 16 bits, 5000000000 more
// than 32, and 200 does not fit a signed byte. The money value is the type's maximum and has more
// digits than a double can keep. BIGINT in capitals shows that case is ignored, and the comma in
// 1,5 is read as the decimal point. An unknown type yields VT_EMPTY and does not throw.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToAdo,
    ::testing::Values(AdoCase{"IntIs32Bits", u"int", u"70000", VT_I4, u"70000"},
                      AdoCase{"BigintIs64Bits", u"BIGINT", u"5000000000", VT_I8, u"5000000000"},
                      AdoCase{"TinyintIsUnsigned", u"tinyint", u"200", VT_UI1, u"200"},
                      AdoCase{"SmallintIs16Bits", u"smallint", u"-300", VT_I2, u"-300"},
                      AdoCase{"DecimalExact", u"decimal", u"12345678901234567.89", VT_DECIMAL,
                              u"12345678901234567.89"},
                      AdoCase{"NumericKeepsFraction", u"numeric", u"1,5", VT_DECIMAL, u"1.5"},
                      AdoCase{"MoneyExact", u"money", u"922337203685477.5807", VT_CY, u"922337203685477.5807"},
                      AdoCase{"BitFromNumber", u"bit", u"1", VT_BOOL, nullptr},
                      AdoCase{"FloatDouble", u"float", u"0.1", VT_R8, u"0.1"},
                      AdoCase{"DatetimeText", u"datetime", u"2011-05-04 13:07:09", VT_BSTR, u"2011-05-04 13:07:09"},
                      AdoCase{"NullTyped", u"int", nullptr, VT_NULL, nullptr},
                      AdoCase{"UnknownType", u"geography", u"x", VT_EMPTY, nullptr}),
    [](const ::testing::TestParamInfo<AdoCase>& info) { return std::string(info.param.name); });

TEST(ToAdoFailures, TextThatIsNoNumberOfTheTypeThrows) {
    // Each text fails for its own reason: no digits, above the int maximum of 2147483647, below
    // zero for an unsigned type, and a trailing letter. The same 5000000000 is accepted for bigint
    // above.
    for (const auto& [type, text] : std::vector<std::pair<const char16_t*, const char16_t*>>{
             {u"int", u"abc"}, {u"int", u"5000000000"}, {u"tinyint", u"-1"}, {u"decimal", u"1e400x"}}) {
        CZVVariant v(std::u16string(text), dtNumber);
        EXPECT_THROW(zv::VariantToAdoValue(v, type), CZVMSSQLAzureException) << zv::ToUtf8(text);
    }
}

// This conversion differs from VariantToAdoValue: datetime becomes VT_DATE where the other gives
// text, NULL becomes VT_EMPTY where the other gives VT_NULL, and an unknown type passes the text
// on.
TEST(ToConvertedAdo, ConvertsTheTextByType) {
    CZVVariant date(u"2011-05-04 13:07:09", dtDateTime);
    EXPECT_EQ(zv::VariantToConvertedAdoValue(date, u"DATETIME").Type(), VT_DATE);
    // The last byte is zero so that a conversion stopping at a terminator would lose it.
    const unsigned char bytes[] = {1, 2, 0};
    CZVVariant blob(bytes, 3, dtBinary);
    const ZVAdoValue b = zv::VariantToConvertedAdoValue(blob, u"varbinary");
    EXPECT_EQ(b.GetBytes(), (std::vector<std::uint8_t>{1, 2, 0}));
    CZVVariant big(u"123456789012", dtNumber);
    EXPECT_EQ(zv::VariantToConvertedAdoValue(big, u"numeric").Type(), VT_DECIMAL);
    CZVVariant none;
    EXPECT_EQ(zv::VariantToConvertedAdoValue(none, u"int").Type(), VT_EMPTY);
    CZVVariant text(u"x", dtString);
    EXPECT_EQ(zv::VariantToConvertedAdoValue(text, u"whatever").ToString(), u"x");
}

// What one access-layer value becomes through a read rule.
struct ValueCase {
    ZVAdoValue value;
    const char16_t* text;
    int type;
    bool null;
};

// Runs one read rule, given as a function pointer, over a list of values, so both rules are held
// to the same three checks of text, type and NULL.
void ExpectReads(const std::vector<ValueCase>& cases, void (*rule)(const ZVAdoValue&, CZVVariant&)) {
    for (const ValueCase& c : cases) {
        // The target starts with old text and a string type; a rule that leaves it alone for NULL
        // would be caught by the text check.
        CZVVariant out(u"old", dtString);
        rule(c.value, out);
        EXPECT_EQ(out.GetStringValue(), c.text) << zv::ToUtf8(zv::VarTypeName(c.value.Type()));
        EXPECT_EQ(out.GetType(), c.type) << zv::ToUtf8(zv::VarTypeName(c.value.Type()));
        EXPECT_EQ(out.IsNull() != 0, c.null) << zv::ToUtf8(zv::VarTypeName(c.value.Type()));
    }
}

TEST(ReadRules, TypedReadOfEachValueKind) {
    double d = 0;
    ASSERT_TRUE(zv::ParseOleDate(u"2011-05-04 13:07:09.997", d));
    // Currency counts ten-thousandths, so 125000 is 12.5. NULL and an error value both read as a
    // NULL string.
    ExpectReads({{ZVAdoValue::FromBytes(std::vector<std::uint8_t>{0x41, 0x42}), u"AB", dtBinary, false},
                 {ZVAdoValue::FromCurrency(125000), u"12.5", dtNumber, false},
                 {ZVAdoValue(7), u"7", dtNumber, false},
                 {ZVAdoValue(u"t"), u"t", dtString, false},
                 {ZVAdoValue::FromBool(true), u"1", dtBoolean, false},
                 {ZVAdoValue::FromDate(d), u"2011-05-04 13:07:09.997", dtDateTime, false},
                 {ZVAdoValue::Null(), u"", dtString, true},
                 {ZVAdoValue::FromError(0), u"", dtString, true}},
                &zv::AdoValueToTypedVariant);
}

TEST(ReadRules, LibraryValueOfEachAccessType) {
    ZVDecimal dec;
    // 23 digits, more than a double can hold, so the text only survives if the decimal is never
    // turned into one.
    ASSERT_TRUE(ZVDecimal::Parse(u"-12345678901234567890.125", dec));
    // The same inputs come out differently from the typed rule: 125000 in currency is written with
    // six decimals, a boolean is text, NULL is typed dtBinary, and error 0 is the number 0 instead
    // of NULL.
    ExpectReads({{ZVAdoValue::FromI8(-9000000000LL), u"-9000000000", dtNumber, false},
                 {ZVAdoValue::FromUI1(250), u"250", dtNumber, false},
                 {ZVAdoValue::FromR8(0.1), u"0.1", dtNumber, false},
                 {ZVAdoValue::FromCurrency(125000), u"12.500000", dtNumber, false},
                 {ZVAdoValue::FromDecimal(dec), u"-12345678901234567890.125", dtNumber, false},
                 {ZVAdoValue::FromBool(false), u"0", dtString, false},
                 {ZVAdoValue(), u"", dtBinary, true},
                 {ZVAdoValue::Null(), u"", dtBinary, true},
                 {ZVAdoValue::FromError(0), u"0", dtNumber, false}},
                &zv::AdoValueToVariant);
}

TEST(ReadRules, RowVersionAsHexText) {
    CZVVariant out;
    zv::RowVersionToVariant(ZVAdoValue::FromBytes(std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0x07, 0xd1}), out);
    int length = 0;
    const unsigned char* bytes = out.GetBinary(length);
    // Eight bytes give two characters for the prefix and sixteen hex digits, 18 in all, with
    // leading zeros kept. The digits are stored as bytes under dtBinary, so they are read by
    // length and not as a string.
    ASSERT_EQ(length, 18);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 18), "0x00000000000007d1");
    EXPECT_EQ(out.GetType(), dtBinary);
}

}  // namespace
