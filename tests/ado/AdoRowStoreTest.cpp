// The client cursor's column store: every kind of value comes back as it went in, from slots, heaps or whole.
#include <gtest/gtest.h>

#include "AdoTestSupport.h"
#include "ado/ZVOdbcTypes.h"
#include "ado/ZVRowStore.h"

namespace {

ZVDecimal Dec(const char16_t* text) {
    ZVDecimal d;
    EXPECT_TRUE(ZVDecimal::Parse(text, d));
    return d;
}

TEST(AdoRowStore, EveryKindComesBackAsItWentIn) {
    const std::vector<ZVAdoValue> kinds = {
        ZVAdoValue::FromI1(-5),          ZVAdoValue::FromI2(-300),           ZVAdoValue::FromI4(-70000),
        ZVAdoValue::FromInt(12),         ZVAdoValue::FromI8(-5000000000LL),  ZVAdoValue::FromUI1(200),
        ZVAdoValue::FromUI2(60000),      ZVAdoValue::FromUI4(4000000000u),   ZVAdoValue::FromUInt(7),
        ZVAdoValue::FromUI8(18000000000000000000ull), ZVAdoValue::FromR4(1.5f), ZVAdoValue::FromR8(-2.25),
        ZVAdoValue::FromDate(36526.5),   ZVAdoValue::FromCurrency(-123456),  ZVAdoValue::FromBool(true),
        ZVAdoValue::FromError(DISP_E_PARAMNOTFOUND), ZVAdoValue::FromDecimal(Dec(u"-12345678901234567890123.4567")),
        ZVAdoValue(u"text \U0001F600"),  ZVAdoValue::FromBytes({0, 1, 255}), ZVAdoValue::FromString(u"", 0),
        ZVAdoValue::FromBytes(std::vector<std::uint8_t>{})};
    zv::RowStore store;
    store.Reset(kinds.size());
    // Each kind in a column of its own, with NULL and empty rows between.
    std::vector<ZVAdoValue> nulls(kinds.size(), ZVAdoValue::Null()), empties(kinds.size(), ZVAdoValue());
    store.AppendRow(nulls);
    store.AppendRow(kinds);
    store.AppendRow(empties);
    store.AppendRow(kinds);
    ASSERT_EQ(store.Rows(), 4u);
    for (std::size_t c = 0; c < kinds.size(); ++c) {
        EXPECT_TRUE(store.Value(0, c).IsNull()) << c;
        EXPECT_EQ(store.Value(1, c), kinds[c]) << c;
        EXPECT_TRUE(store.Value(2, c).IsEmpty()) << c;
        EXPECT_EQ(store.Value(3, c), kinds[c]) << c;
        EXPECT_EQ(zv::ValueOfView(zv::ViewOfValue(kinds[c])), kinds[c]) << c;
    }
    EXPECT_EQ(store.Row(3), kinds);
}

TEST(AdoRowStore, AColumnOfMixedKindsKeepsItsValuesWhole) {
    zv::RowStore store;
    store.Reset(1);
    const std::vector<ZVAdoValue> values = {ZVAdoValue(1), ZVAdoValue(u"two"), ZVAdoValue::Null(), ZVAdoValue(3.5),
                                            ZVAdoValue::FromI8(4)};
    for (const auto& v : values) store.AppendRow({v});
    for (std::size_t r = 0; r < values.size(); ++r) EXPECT_EQ(store.Value(r, 0), values[r]) << r;
    // Text views point into the store.
    const zv::FieldView v = store.View(1, 0);
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(v.text, v.length), u"two");
}

TEST(AdoRowStore, BoundBuffersGoStraightIn) {
    zv::RowStore store;
    store.Reset(4);
    const auto text = zv::PlanColumn(u"t", SQL_WVARCHAR, 10, 0, SQL_NULLABLE, u"nvarchar");
    const auto number = zv::PlanColumn(u"n", SQL_INTEGER, 10, 0, SQL_NULLABLE, u"int");
    const auto amount = zv::PlanColumn(u"a", SQL_DECIMAL, 10, 2, SQL_NULLABLE, u"decimal");
    const auto guid = zv::PlanColumn(u"g", SQL_GUID, 36, 0, SQL_NULLABLE, u"uniqueidentifier");
    const std::u16string t = u"abc";
    const std::int32_t n = -7;
    const char a[] = "12.50";
    const std::u16string g = u"6f9619ff-8b86-d011-b42d-00c04fc964ff";
    store.AppendFromBuffer(0, text, t.data(), static_cast<SQLLEN>(t.size() * 2));
    store.AppendFromBuffer(1, number, &n, 4);
    store.AppendFromBuffer(2, amount, a, 5);
    store.AppendFromBuffer(3, guid, g.data(), static_cast<SQLLEN>(g.size() * 2));
    store.EndRow();
    for (std::size_t c = 0; c < 4; ++c) store.AppendFromBuffer(c, text, nullptr, SQL_NULL_DATA);
    store.EndRow();
    EXPECT_EQ(store.Value(0, 0), ZVAdoValue(u"abc"));
    EXPECT_EQ(store.Value(0, 1), ZVAdoValue::FromI4(-7));
    EXPECT_EQ(store.Value(0, 2).ToString(), u"12.50");
    EXPECT_EQ(store.Value(0, 3), ZVAdoValue(u"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    for (std::size_t c = 0; c < 4; ++c) EXPECT_TRUE(store.Value(1, c).IsNull()) << c;
}

}  // namespace
