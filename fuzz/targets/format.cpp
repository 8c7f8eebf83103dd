// Fuzz harness of the format helper with any pattern and arguments of every
// kind: the result stays bounded and a pattern without directives is
// copied as it is.
#include "FuzzTarget.h"

#include <cstring>

#include "frame/ZVString.h"

using zv::fuzz::Show;

// The argument values are taken from the front of the input and the pattern from what is left, so
// the order of reads fixes what a saved input means.
ZV_FUZZ_TARGET(format) {
    zv::fuzz::Input in(data, size);
    std::vector<zv::FormatArg> args;
    std::size_t argumentUnits = 0;
    for (unsigned count = in.Pick(5); count > 0; --count) {
        switch (in.Pick(4)) {
        case 0: {
            std::int64_t v = 0;
            for (int k = 0; k < 8; ++k) v = (v << 8) | in.Byte();
            args.emplace_back(v);
            break;
        }
        case 1: {
            std::uint64_t v = 0;
            for (int k = 0; k < 8; ++k) v = (v << 8) | in.Byte();
            args.emplace_back(v);
            break;
        }
        case 2: {
            std::uint64_t bits = 0;
            for (int k = 0; k < 8; ++k) bits = (bits << 8) | in.Byte();
            double d = 0;
            // Copying the raw bits lets the input reach NaN, infinities and denormals, which
            // converting an integer would not.
            std::memcpy(&d, &bits, sizeof d);
            args.emplace_back(d);
            break;
        }
        default: {
            std::u16string s = in.PieceLatin1();
            // Counted before the move below, which leaves s with unspecified contents.
            argumentUnits += s.size();
            args.emplace_back(std::move(s));
        }
        }
    }
    const std::u16string pattern = in.RestLatin1();
    const std::u16string text = zv::FormatV(pattern, args);
    std::size_t directives = 0;
    for (char16_t c : pattern) directives += c == u'%';
    // Each percent sign counts, so "%%" adds 1200; "%d" with no string arguments allows 2 + 0 +
    // 600 = 602 units.
    ZV_FUZZ_CHECK(text.size() <= pattern.size() + argumentUnits + directives * 600,
                  Show(pattern) + " gave " + std::to_string(text.size()) + " units");
    // Holds even when arguments were supplied, as unused ones must add nothing.
    if (directives == 0) ZV_FUZZ_CHECK(text == pattern, Show(pattern));
    return 0;
}
