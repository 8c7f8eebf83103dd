// Date values, the date parser and the date/time text splitter.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "frame/CDateTimeText.h"
#include "frame/CZVDateTime.h"
#include "frame/ZVOleDate.h"

namespace {

class DateOrder : public ::testing::Test {
protected:
    void SetUp() override { saved_ = CZVDateTime::GetDateOrder(); }
    void TearDown() override { CZVDateTime::SetDateOrder(saved_); }
    int saved_ = 0;
};

TEST(DateTime, DaysSince18991230) {
    EXPECT_EQ(CZVDateTime(1899, 12, 30).GetValue(), 0.0);
    EXPECT_EQ(CZVDateTime(1900, 1, 1).GetValue(), 2.0);
    EXPECT_EQ(CZVDateTime(2023, 5, 6, 12, 0, 0).GetValue(), 45052.5);
    EXPECT_EQ(CZVDateTime(1899, 12, 29, 6, 0, 0).GetValue(), -1.25);  // time counts away from zero
    CZVDateTime before(-1.25);
    EXPECT_EQ(before.GetDay(), 29);
    EXPECT_EQ(before.GetHour(), 6);
    CZVDateTime d(45052.75 + 1.0 / 86400.0);
    EXPECT_EQ(d.GetYear(), 2023);
    EXPECT_EQ(d.GetMonth(), 5);
    EXPECT_EQ(d.GetDay(), 6);
    EXPECT_EQ(d.GetHour(), 18);
    EXPECT_EQ(d.GetMinute(), 0);
    EXPECT_EQ(d.GetSecond(), 1);
    // A time that rounds up to midnight moves to the next calendar day, also
    // before 1899-12-30 where the fraction counts forward from the day's start.
    const struct { double value; int month, day, hour; } roundUp[] = {
        {45052.0 + 0.9999999999, 5, 7, 0},
        {-1.9999999999, 12, 30, 0},
        {-2.9999999999, 12, 29, 0},
    };
    for (const auto& c : roundUp) {
        CZVDateTime r(c.value);
        EXPECT_EQ(r.GetMonth(), c.month) << c.value;
        EXPECT_EQ(r.GetDay(), c.day) << c.value;
        EXPECT_EQ(r.GetHour(), c.hour) << c.value;
    }
}

TEST(DateTime, OutOfRangeFieldsGiveAnInvalidDate) {
    EXPECT_EQ(CZVDateTime(2023, 2, 29).GetStatus(), CZVDateTime::dtsInvalid);
    EXPECT_EQ(CZVDateTime(2024, 2, 29).GetStatus(), CZVDateTime::dtsValid);
    EXPECT_EQ(CZVDateTime(2023, 13, 1).GetStatus(), CZVDateTime::dtsInvalid);
    EXPECT_EQ(CZVDateTime(2023, 1, 1, 24, 0, 0).GetStatus(), CZVDateTime::dtsInvalid);
    EXPECT_EQ(CZVDateTime(10000, 1, 1).GetStatus(), CZVDateTime::dtsInvalid);
}

TEST(DateTime, Format) {
    CZVDateTime d(2023, 5, 6, 7, 8, 9);
    EXPECT_EQ(d.Format(u"%Y-%m-%d %H:%M:%S"), u"2023-05-06 07:08:09");
    EXPECT_EQ(d.Format(u"%d.%m.%y %a %j"), u"06.05.23 Sat 126");
    EXPECT_EQ(CZVDateTime::Null().Format(u"%Y"), u"");
    EXPECT_EQ(CZVDateTime::Invalid().Format(u"%Y"), u"Invalid DateTime");
    EXPECT_EQ(CZVDateTime(100, 1, 1).Format(u"%Y-%m-%d"), u"0100-01-01");
    // Values that are no calendar day do not turn into 1899-12-30.
    for (double v : {1e20, -1e7, std::nan("")}) EXPECT_EQ(CZVDateTime(v).Format(u"%Y"), u"Invalid DateTime") << v;
}

struct ParseCase {
    const char16_t* text;
    bool ok;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
};

TEST_F(DateOrder, AcceptedAndRejectedTexts) {
    CZVDateTime::SetDateOrder(CZVDateTime::doMonthDay);
    const ParseCase cases[] = {
        {u"2023-05-06", true, 2023, 5, 6, 0, 0, 0},
        {u"2023-05-06 07:08:09", true, 2023, 5, 6, 7, 8, 9},
        {u"  2023-05-06   07:08  ", true, 2023, 5, 6, 7, 8, 0},
        {u"2023-05-06T07:08:09.5", true, 2023, 5, 6, 7, 8, 9},
        {u"2023/5/6 7:08", true, 2023, 5, 6, 7, 8, 0},
        {u"12:30:45", true, 1899, 12, 30, 12, 30, 45},
        {u"12:30:45.123456", true, 1899, 12, 30, 12, 30, 45},
        {u"1:05 PM", true, 1899, 12, 30, 13, 5, 0},
        {u"12:05 am", true, 1899, 12, 30, 0, 5, 0},
        {u"06.05.2023", true, 2023, 5, 6, 0, 0, 0},
        {u"6.5.23 10:00", true, 2023, 5, 6, 10, 0, 0},
        {u"05/06/2023", true, 2023, 5, 6, 0, 0, 0},
        {u"5/6/99", true, 1999, 5, 6, 0, 0, 0},
        {u"2024-02-29", true, 2024, 2, 29, 0, 0, 0},
        {u"2023-02-29", false},
        {u"2023-13-01", false},
        {u"2023-00-00", false},
        {u"13/06/2023", false},
        {u"2023-05-06 25:00", false},
        {u"12:60", false},
        {u"2023-05-06 junk", false},
        {u"2023-05-06X07:08", false},
        {u"2023/1/2/3", false},
        {u"2023", false},
        {u"abc", false},
        {u"", false},
        {u"12:30 +02", false},
    };
    for (const ParseCase& c : cases) {
        CZVDateTime d;
        bool ok = d.ParseDateTime(c.text);
        std::u16string t = c.text;
        ASSERT_EQ(ok, c.ok) << std::string(t.begin(), t.end());
        if (!ok) {
            EXPECT_EQ(d.GetStatus(), CZVDateTime::dtsInvalid);
            continue;
        }
        EXPECT_EQ(d.GetYear(), c.y) << std::string(t.begin(), t.end());
        EXPECT_EQ(d.GetMonth(), c.mo) << std::string(t.begin(), t.end());
        EXPECT_EQ(d.GetDay(), c.d) << std::string(t.begin(), t.end());
        EXPECT_EQ(d.GetHour(), c.h) << std::string(t.begin(), t.end());
        EXPECT_EQ(d.GetMinute(), c.mi) << std::string(t.begin(), t.end());
        EXPECT_EQ(d.GetSecond(), c.s) << std::string(t.begin(), t.end());
    }
}

TEST_F(DateOrder, DayFirstOrderReadsSlashDatesAsDayMonthYear) {
    CZVDateTime::SetDateOrder(CZVDateTime::doDayMonth);
    CZVDateTime d;
    ASSERT_TRUE(d.ParseDateTime(u"05/06/2023"));
    EXPECT_EQ(d.GetMonth(), 6);
    EXPECT_EQ(d.GetDay(), 5);
    EXPECT_TRUE(d.ParseDateTime(u"13/06/2023"));
    EXPECT_FALSE(d.ParseDateTime(u"06/13/2023"));
    // year-first and dotted dates do not depend on the order
    ASSERT_TRUE(d.ParseDateTime(u"2023-05-06"));
    EXPECT_EQ(d.GetMonth(), 5);
    ASSERT_TRUE(d.ParseDateTime(u"06.05.2023"));
    EXPECT_EQ(d.GetMonth(), 5);
}

TEST(DateTime, FractionIsKeptToTheMillisecond) {
    CZVDateTime d;
    ASSERT_TRUE(d.ParseDateTime(u"2023-05-06 07:08:09.1239"));
    EXPECT_EQ(d.GetSecond(), 9);
    EXPECT_EQ(d.GetMillisecond(), 123);
}

// Long digit runs are no date field; 4294967308 would wrap to 12 in an int.
TEST(OleDateText, LongDigitRunsAreRejected) {
    double d = 0;
    for (const char16_t* bad : {u"2023-4294967308-01", u"2023-12-4294967297", u"4294967306:00",
                                u"2023-01-01 4294967306:00", u"99999999999999999999:00"})
        EXPECT_FALSE(zv::ParseOleDate(bad, d)) << std::u16string(bad).size();
    ASSERT_TRUE(zv::ParseOleDate(u"2023-012-01 010:05", d));  // leading zeros still read
    zv::OleDateParts p;
    ASSERT_TRUE(zv::OleDateToParts(d, p));
    EXPECT_EQ(p.month, 12);
    EXPECT_EQ(p.hour, 10);
}

// ---- CDateTimeText -------------------------------------------------------

struct TextCase {
    const char16_t* text;
    int result;
    int hasDate, hasTime;
    int y, mo, d, h, mi, s;
    const char16_t* fraction;
    const char16_t* zone;
    const char16_t* dateTime;
};

TEST_F(DateOrder, DateTimeTextCases) {
    CZVDateTime::SetDateOrder(CZVDateTime::doMonthDay);
    const TextCase cases[] = {
        {u"2023-00-00", 1, 1, 0, 2023, 0, 0, 0, 0, 0, u"", u"", u"2023-00-00"},
        {u"12:30:45.123456+02", 1, 0, 1, 0, 0, 0, 12, 30, 45, u".123456", u"+02", u"12:30:45"},
        {u"2023-13-14", 0, 1, 0, 2023, 0, 0, 0, 0, 0, u"", u"", u"2023-13-14"},
        {u"2023/1/2/3", 0, 1, 0, 0, 0, 0, 0, 0, 0, u"", u"", u"2023/1/2/3"},
        {u" 2023-05-06 07:08:09.120 ", 1, 1, 1, 2023, 5, 6, 7, 8, 9, u".120", u"", u"2023-05-06 07:08:09"},
        {u"07:08:09 2023-05-06", 1, 1, 1, 2023, 5, 6, 7, 8, 9, u"", u"", u"2023-05-06 07:08:09"},
        {u"2023-05-06T07:08:09.5-05:00", 1, 1, 1, 2023, 5, 6, 7, 8, 9, u".5", u"-05:00", u"2023-05-06 07:08:09"},
        {u"2023-05-00", 1, 1, 0, 2023, 5, 0, 0, 0, 0, u"", u"", u"2023-05-00"},
        {u"2023-00-07", 1, 1, 0, 2023, 0, 7, 0, 0, 0, u"", u"", u"2023-00-07"},
        {u"2023-00-11", 1, 1, 0, 2023, 0, 11, 0, 0, 0, u"", u"", u"2023-00-11"},
        {u"2023-11-00", 1, 1, 0, 2023, 11, 0, 0, 0, 0, u"", u"", u"2023-11-00"},
        {u"00.05.2023", 1, 1, 0, 2023, 5, 0, 0, 0, 0, u"", u"", u"00.05.2023"},
        {u"05/00/2023 10:30", 1, 1, 1, 2023, 5, 0, 10, 30, 0, u"", u"", u"05/00/2023 10:30"},
        {u"2023-02-30", 0, 1, 0, 2023, 0, 0, 0, 0, 0, u"", u"", u"2023-02-30"},
        {u"0500-01-01 10:00", 1, 1, 1, 500, 1, 1, 10, 0, 0, u"", u"", u"0500-01-01 10:00"},
        {u"1-2-23", 0, 1, 0, 0, 0, 0, 0, 0, 0, u"", u"", u"1-2-23"},
        {u"2023-05-06 12:3a", 0, 1, 1, 0, 0, 0, 0, 0, 0, u"", u"", u""},
        {u"", 0, 0, 0, 0, 0, 0, 0, 0, 0, u"", u"", u""},
        {u"   ", 0, 0, 0, 0, 0, 0, 0, 0, 0, u"", u"", u""},
    };
    for (const TextCase& c : cases) {
        std::u16string t = c.text;
        std::string name(t.begin(), t.end());
        CDateTimeText p;
        EXPECT_EQ(p.Parse(c.text), c.result) << name;
        EXPECT_EQ(p.IsValid(), c.result) << name;
        EXPECT_EQ(p.HasDate(), c.hasDate) << name;
        EXPECT_EQ(p.HasTime(), c.hasTime) << name;
        EXPECT_EQ(p.GetYear(), c.y) << name;
        EXPECT_EQ(p.GetMonth(), c.mo) << name;
        EXPECT_EQ(p.GetDay(), c.d) << name;
        EXPECT_EQ(p.GetHour(), c.h) << name;
        EXPECT_EQ(p.GetMinute(), c.mi) << name;
        EXPECT_EQ(p.GetSecond(), c.s) << name;
        EXPECT_EQ(p.GetFraction(0), c.fraction) << name;
        EXPECT_EQ(p.GetZoneText(), c.zone) << name;
        EXPECT_EQ(p.GetDateTimeText(), c.dateTime) << name;
    }
}

TEST(DateTimeText, FractionAndFieldFormatting) {
    CDateTimeText p(u"12:30:45.123456+02");
    EXPECT_EQ(p.GetFraction(3), u".123");
    EXPECT_EQ(p.GetFraction(6), u".123456");
    EXPECT_EQ(p.GetFraction(10), u".123456");
    EXPECT_EQ(p.GetFractionValue(3), 123);
    EXPECT_EQ(p.GetFractionValue(0), 123456);
    EXPECT_EQ(p.GetTimeText(), u"12:30:45");
    EXPECT_EQ(p.FormatHour(2), u"12");
    EXPECT_EQ(p.FormatYear(4), u"0000");

    CDateTimeText q(u"0099-03-04 05:06:07");
    ASSERT_EQ(q.IsValid(), 1);
    EXPECT_EQ(q.FormatYear(4), u"0099");
    EXPECT_EQ(q.FormatMonth(2), u"03");
    EXPECT_EQ(q.FormatDay(2), u"04");
    EXPECT_EQ(q.FormatMinute(2), u"06");
    EXPECT_EQ(q.FormatSecond(1), u"7");
    EXPECT_EQ(q.FormatYear(0), u"");
    EXPECT_EQ(q.FormatMonth(5), u"03");
    EXPECT_EQ(q.GetFractionValue(3), 0);
}

TEST(DateTimeText, ParseClearsThePreviousText) {
    CDateTimeText p(u"2023-05-06 07:08:09.5+01");
    ASSERT_EQ(p.IsValid(), 1);
    EXPECT_EQ(p.Parse(u"nonsense"), 0);
    EXPECT_EQ(p.GetYear(), 0);
    EXPECT_EQ(p.GetFraction(0), u"");
    EXPECT_EQ(p.GetZoneText(), u"");
    EXPECT_EQ(p.HasTime(), 0);
    EXPECT_EQ(p.GetInputText(), u"nonsense");
}

}  // namespace
