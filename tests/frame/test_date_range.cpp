// Dates of the years 1 to 9999, SQL Server's date and datetime2 range, on every path.
#include <gtest/gtest.h>

#include <string>

#include "ado/ZVAdoValue.h"
#include "ado/ZVOdbcTypes.h"
#include "frame/CZVDateTime.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVString.h"

namespace {

struct RangeCase {
    const char* name;
    std::u16string text;  // as written back
    int year, month, day;
};

class DateRange : public testing::TestWithParam<RangeCase> {};

// Each date is read, turned into parts, formatted and bound as a parameter.
TEST_P(DateRange, ReadsAndWritesBack) {
    const RangeCase& c = GetParam();
    double ole = 0;
    ASSERT_TRUE(zv::ParseOleDate(c.text, ole));
    double fromParts = 0;
    ASSERT_TRUE(zv::OleDateFromParts(zv::OleDateParts{c.year, c.month, c.day}, fromParts));
    EXPECT_EQ(ole, fromParts);
    zv::OleDateParts p;
    ASSERT_TRUE(zv::OleDateToParts(ole, p));
    EXPECT_EQ(p.year, c.year);
    EXPECT_EQ(zv::FormatOleDate(ole), c.text);

    // The value type of the access layer, both ways.
    const ZVAdoValue date = ZVAdoValue(c.text).ChangeType(VT_DATE);
    EXPECT_EQ(date.GetDate(), ole);
    EXPECT_EQ(date.ChangeType(VT_BSTR).GetString(), c.text);
    EXPECT_EQ(ZVAdoValue(ole).ChangeType(VT_DATE).GetDate(), ole);

    // As a parameter: ISO text, not a refusal.
    zv::ProviderParameter param;
    param.type = adDBTimeStamp;
    param.value = date;
    const auto binding = zv::BindingFor(param);
    const std::u16string bound(reinterpret_cast<const char16_t*>(binding.buffer.data()),
                               static_cast<std::size_t>(binding.indicator) / sizeof(char16_t));
    EXPECT_EQ(bound, c.text + u"T00:00:00.000");

    // The library's date value.
    CZVDateTime dt(c.year, c.month, c.day);
    ASSERT_EQ(dt.GetStatus(), CZVDateTime::dtsValid);
    EXPECT_EQ(dt.GetValue(), ole);
    EXPECT_EQ(dt.Format(u"%Y-%m-%d"), c.text);
    CZVDateTime parsed;
    ASSERT_TRUE(parsed.ParseDateTime(c.text + u" 10:30"));
    EXPECT_EQ(parsed.GetYear(), c.year);
}

INSTANTIATE_TEST_SUITE_P(
    YearsOneTo9999, DateRange,
    testing::Values(RangeCase{"FirstDay", u"0001-01-01", 1, 1, 1}, RangeCase{"LeapDayOfYear24", u"0024-02-29", 24, 2, 29},
                    RangeCase{"Year99", u"0099-12-31", 99, 12, 31}, RangeCase{"Year100", u"0100-01-01", 100, 1, 1},
                    RangeCase{"LastDay", u"9999-12-31", 9999, 12, 31}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(DateRange, Year24GivesItsDayNumber) {
    EXPECT_EQ(ZVAdoValue(u"0024-02-29").ChangeType(VT_DATE).GetDate(), -685134.0);
}

TEST(DateRange, TheEndsOfTheRangeAreTheLimits) {
    zv::OleDateParts p;
    ASSERT_TRUE(zv::OleDateToParts(zv::kOleDateMin, p));
    EXPECT_EQ(p.year, 1);
    EXPECT_EQ(p.hour, 23);
    ASSERT_TRUE(zv::OleDateToParts(zv::kOleDateMax, p));
    EXPECT_EQ(p.year, 9999);
    EXPECT_EQ(p.hour, 23);
    // Beyond them: refused everywhere.
    EXPECT_FALSE(zv::OleDateToParts(-693594.0 - 0.5, p));
    EXPECT_EQ(zv::FormatOleDate(-693595.0), u"");
    double ole = 0;
    EXPECT_FALSE(zv::ParseOleDate(u"0000-12-31", ole));
    EXPECT_FALSE(zv::OleDateFromParts(zv::OleDateParts{0, 12, 31}, ole));
    EXPECT_EQ(CZVDateTime(0, 12, 31).GetStatus(), CZVDateTime::dtsInvalid);
    CZVDateTime parsed;
    EXPECT_FALSE(parsed.ParseDateTime(u"0000-12-31"));
    EXPECT_THROW(ZVAdoValue(-693595.0).ChangeType(VT_DATE), CZVComError);
    zv::ProviderParameter param;
    param.value = ZVAdoValue::FromDate(-700000.0);
    EXPECT_THROW(zv::BindingFor(param), CZVComError);
}

}  // namespace
