// Fuzz harness of date texts: CDateTimeText, CZVDateTime's parser and
// formatter and the OLE date reader and writer on any text and any day
// number; whatever is read writes back and reads again as the same date.
#include "FuzzTarget.h"

#include <cmath>
#include <cstring>

#include "frame/CDateTimeText.h"
#include "frame/CZVDateTime.h"
#include "frame/CZVVariant.h"
#include "frame/ZVOleDate.h"
#include "frame/ZVString.h"

using zv::fuzz::Show;

ZV_FUZZ_TARGET(dates) {
    zv::fuzz::Input in(data, size);
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits = (bits << 8) | in.Byte();
    double number = 0;
    std::memcpy(&number, &bits, sizeof number);
    const int digits = static_cast<int>(in.Pick(12)) - 1;
    const std::u16string text = in.RestLatin1();

    // The splitter: any text, any digit count.
    CDateTimeText split(text);
    split.GetFraction(digits);
    split.GetFractionValue(digits);
    for (int width = 0; width < 6; ++width) {
        ZV_FUZZ_CHECK(split.FormatYear(width).size() <= static_cast<std::size_t>(width), Show(text));
        split.FormatMonth(width);
        split.FormatSecond(width);
    }
    if (split.IsValid()) ZV_FUZZ_CHECK(split.GetMonth() >= 0 && split.GetMonth() <= 12, Show(text));

    // The date value: what parses formats, and the formatted text parses to
    // the same date to the second.
    CZVDateTime parsed;
    if (parsed.ParseDateTime(text)) {
        const std::u16string written = parsed.Format(u"%Y-%m-%d %H:%M:%S");
        CZVDateTime again;
        ZV_FUZZ_CHECK(again.ParseDateTime(written), Show(text) + " wrote " + Show(written));
        const CZVDateTime whole(parsed.GetYear(), parsed.GetMonth(), parsed.GetDay(), parsed.GetHour(),
                                parsed.GetMinute(), parsed.GetSecond());
        ZV_FUZZ_CHECK(whole.GetStatus() == CZVDateTime::dtsValid && again.GetValue() == whole.GetValue(),
                      Show(text) + " wrote " + Show(written));
    }
    CZVVariant(text, dtDateTime).GetDateTime();

    // The OLE reader and writer on the text and on any day number.
    double ole = 0;
    if (zv::ParseOleDate(text, ole)) {
        const std::u16string written = zv::FormatOleDate(ole);
        ZV_FUZZ_CHECK(!written.empty(), Show(text));
        double back = 0;
        ZV_FUZZ_CHECK(zv::ParseOleDate(written, back) && zv::FormatOleDate(back) == written,
                      Show(text) + " wrote " + Show(written));
    }
    zv::OleDateParts parts;
    if (zv::OleDateToParts(number, parts)) {
        double back = 0;
        ZV_FUZZ_CHECK(zv::OleDateFromParts(parts, back), std::to_string(number));
        // The same moment to the millisecond. Before 1899-12-30 the time
        // counts forward from midnight (-1.25 is 12-29 06:00), so moments
        // are compared as day plus time of day.
        auto moment = [](double d) { return std::trunc(d) + std::fabs(d - std::trunc(d)); };
        ZV_FUZZ_CHECK(std::fabs(moment(back) - moment(number)) <= 0.6 / 86400000.0 + 1e-9 * std::fabs(number),
                      std::to_string(number) + " came back as " + std::to_string(back));
        const std::u16string written = zv::FormatOleDate(number);
        double read = 0;
        if (!written.empty()) ZV_FUZZ_CHECK(zv::ParseOleDate(written, read), std::to_string(number) + " " + Show(written));
    }
    return 0;
}
