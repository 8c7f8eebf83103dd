// Character conversion speed of the value type's converters, side by side
// with ICU (its ucnv converters and its dedicated UTF-8 functions
// u_strToUTF8 / u_strFromUTF8) and iconv on the same input.
//
// Inputs: 1 MiB of UTF-16 text (524,288 code units), either ASCII only or
// mixed (English, German, French, Czech, Russian, Greek, Chinese, emoji);
// the UTF-8 cases read the UTF-8 form of the same text. The single-byte
// case converts into Windows-1250 and uses Central European text (all of it
// representable there) for "mixed". Throughput counts input bytes.

#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/CZVVariant.h"
#include "frame/ZVCharsets.h"
#include "frame/ZVString.h"

namespace {

// Times conversions between UTF-16, UTF-8 and Windows-1250 on fixed text, and the same work done
// through a CZVVariant. The text builders make their strings on first use and hand out references
// to them; Source picks one by the benchmark's argument, and Utf8Of derives and keeps its UTF-8
// form. The converter benchmarks fetch the text, open any converter and allocate the output before
// the timed loop, then report bytes and a label after it. The registrations at the end decide
// which argument reaches which benchmark, and Utf8Of depends on that choice.
constexpr std::size_t kUnits = 512 * 1024;  // 1 MiB of UTF-16

// Appends piece until the text has at least kUnits units, then cuts it to exactly kUnits, so the
// last copy is usually partial. An empty piece would never end the loop.
std::u16string Repeat(const std::u16string& piece) {
    std::u16string s;
    // The last append starts below kUnits, so the length stays under kUnits + piece.size() and the
    // string is not reallocated while it grows.
    s.reserve(kUnits + piece.size());
    while (s.size() < kUnits) s += piece;
    // The cut can fall between the two halves of an emoji. A high surrogate left alone at the end
    // would be ill-formed UTF-16, so the next step puts a full stop in its place, which keeps the
    // length at kUnits.
    s.resize(kUnits);
    // do not end in the middle of a surrogate pair
    if (s.back() >= 0xD800 && s.back() <= 0xDBFF) s.back() = u'.';
    return s;
}

// The function-local static is built on the first call and lives until the program ends. Its
// address is stable, and Utf8Of uses that address to recognise this text.
const std::u16string& AsciiText() {
    static const std::u16string s = Repeat(
        u"The quick brown fox jumps over the lazy dog; 0123456789 times, said the report (page 42). ");
    return s;
}

const std::u16string& MixedText() {
    static const std::u16string s = Repeat(
        u"Invoice 2023-05-06: total 1.234,56 \u20AC for M\u00FCller & S\u00F6hne GmbH, Stra\u00DFe 12. "
        u"Fa\u00E7ade r\u00E9nov\u00E9e \u00E0 Paris. P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148. "
        u"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 \u0431\u0443\u043B\u043E\u043A. "
        u"\u039E\u03B5\u03C3\u03BA\u03B5\u03C0\u03AC\u03B6\u03C9. \u6570\u636E\u5E93\u540C\u6B65 \U0001F600 ok. ");
    return s;
}

const std::u16string& CentralEuropeanText() {
    static const std::u16string s = Repeat(
        u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl \u010F\u00E1belsk\u00E9 \u00F3dy. "
        u"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144, invoice 2023-05-06: 1 234,56 \u20AC. "
        u"\u00C1rv\u00EDzt\u0171r\u0151 t\u00FCk\u00F6rf\u00FAr\u00F3g\u00E9p, M\u00FCller Stra\u00DFe 12. ");
    return s;
}

// Tells the two texts apart by address, not by content: the object returned by AsciiText gets one
// slot and any other string gets the other. Callers must therefore pass only the ASCII or the
// mixed text; a third text would share the mixed slot, and whichever came first would be returned
// for both.
const std::string& Utf8Of(const std::u16string& s) {
    static std::string ascii, mixed;
    std::string& out = &s == &AsciiText() ? ascii : mixed;
    // An empty slot means the text has not been converted yet. Callers reach this before their
    // timed loop, so the conversion is not measured.
    if (out.empty()) out = zv::ToUtf8(s);
    return out;
}

// Argument 0 is ASCII and 1 is mixed; any other value, 2 in the registrations, selects the Central
// European text.
const std::u16string& Source(int which) {
    return which == 0 ? AsciiText() : which == 1 ? MixedText() : CentralEuropeanText();
}

const char* Name(int which) { return which == 0 ? "ascii" : "mixed"; }

// ---- UTF-16 -> UTF-8 ------------------------------------------------------

void Utf16ToUtf8_zv(benchmark::State& state) {
    const std::u16string& src = Source(static_cast<int>(state.range(0)));
    // Sized once by MaxUtf8FromUtf16 before timing starts, so the loop reuses one buffer and
    // measures no allocation.
    std::vector<char> out(zv::MaxUtf8FromUtf16(src.size()));
    for (auto _ : state) {
        std::size_t n = zv::Utf16ToUtf8(src.data(), src.size(), out.data());
        // Without a visible use of n and the memory barrier after it, the optimiser could treat
        // the conversion as dead work and drop it.
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    // Two bytes per UTF-16 unit: 524,288 units count as 1,048,576 bytes per iteration, whatever
    // the size of the output. The ICU and iconv variants count the same way, so the rates can be
    // compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() * 2));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}

void Utf16ToUtf8_icu(benchmark::State& state) {
    const std::u16string& src = Source(static_cast<int>(state.range(0)));
    UErrorCode err = U_ZERO_ERROR;
    // Opened once outside the loop, so finding and creating the converter does not count towards
    // the conversion time.
    UConverter* cnv = ucnv_open("UTF-8", &err);
    // The extra byte leaves room for the terminating NUL that ICU adds after the text when the
    // buffer has space for it.
    std::vector<char> out(zv::MaxUtf8FromUtf16(src.size()) + 1);
    for (auto _ : state) {
        // ICU functions return at once when the error code they are given already holds a failure,
        // so it is set back before the call. The reset starts the converter from the same state on
        // each pass.
        err = U_ZERO_ERROR;
        ucnv_reset(cnv);
        int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), src.data(),
                                    static_cast<int32_t>(src.size()), &err);
        if (U_FAILURE(err)) state.SkipWithError("ucnv_fromUChars failed");
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    ucnv_close(cnv);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() * 2));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}

// ICU's dedicated UTF-16 to UTF-8 function, without a converter object.
void Utf16ToUtf8_icuUtf8(benchmark::State& state) {
    const std::u16string& src = Source(static_cast<int>(state.range(0)));
    std::vector<char> out(zv::MaxUtf8FromUtf16(src.size()) + 1);
    for (auto _ : state) {
        // A fresh error code per pass, for the same reason as in the converter version. The output
        // length comes back through n instead of as the return value.
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = 0;
        u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n, src.data(), static_cast<int32_t>(src.size()), &err);
        if (U_FAILURE(err)) state.SkipWithError("u_strToUTF8 failed");
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() * 2));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}

// Converts the whole input in one call and returns the number of bytes written, or 0 on failure.
// The callers treat 0 as an error, which works because their input is not empty.
std::size_t RunIconv(iconv_t cd, const char* in, std::size_t inBytes, char* out, std::size_t outBytes) {
    // With null buffers iconv converts nothing and puts the descriptor back into its initial
    // state, so one descriptor can serve all iterations.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv wants a pointer to non-const char and moves it forward as it reads; the input bytes
    // themselves are not written.
    char* inp = const_cast<char*>(in);
    char* outp = out;
    std::size_t inLeft = inBytes, outLeft = outBytes;
    // The value -1 covers an invalid or unfinished sequence as well as a full output buffer. On
    // success outLeft has been counted down: ASCII text of 524,288 units leaves outBytes - outLeft
    // at 524,288.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return 0;
    return outBytes - outLeft;
}

void Utf16ToUtf8_iconv(benchmark::State& state) {
    const std::u16string& src = Source(static_cast<int>(state.range(0)));
    // The byte order is named because the units are handed over as raw bytes in memory order. This
    // fits a little-endian machine, and no byte order mark is expected at the start.
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    std::vector<char> out(zv::MaxUtf8FromUtf16(src.size()));
    for (auto _ : state) {
        std::size_t n = RunIconv(cd, reinterpret_cast<const char*>(src.data()), src.size() * 2, out.data(), out.size());
        if (n == 0) state.SkipWithError("iconv failed");
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() * 2));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}

// ---- UTF-8 -> UTF-16 ------------------------------------------------------

void Utf8ToUtf16_zv(benchmark::State& state) {
    const std::string& src = Utf8Of(Source(static_cast<int>(state.range(0))));
    // One unit per input byte is enough: sequences of one, two or three bytes give one unit, and a
    // four-byte sequence gives two.
    std::vector<char16_t> out(src.size());
    for (auto _ : state) {
        std::size_t n = zv::Utf8ToUtf16(src.data(), src.size(), out.data());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    // The input is UTF-8 here, so its own byte count is used without doubling. For the mixed text
    // this is more than one byte per UTF-16 unit.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}

void Utf8ToUtf16_icu(benchmark::State& state) {
    const std::string& src = Utf8Of(Source(static_cast<int>(state.range(0))));
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("UTF-8", &err);
    // The largest possible result, one unit per input byte, plus one unit for ICU's terminating
    // NUL.
    std::vector<UChar> out(src.size() + 1);
    for (auto _ : state) {
        err = U_ZERO_ERROR;
        ucnv_reset(cnv);
        int32_t n = ucnv_toUChars(cnv, out.data(), static_cast<int32_t>(out.size()), src.data(),
                                  static_cast<int32_t>(src.size()), &err);
        if (U_FAILURE(err)) state.SkipWithError("ucnv_toUChars failed");
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    ucnv_close(cnv);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}

// ICU's dedicated UTF-8 to UTF-16 function (which, like the library,
// rejects overlong forms and encoded surrogates).
void Utf8ToUtf16_icuUtf8(benchmark::State& state) {
    const std::string& src = Utf8Of(Source(static_cast<int>(state.range(0))));
    std::vector<UChar> out(src.size() + 1);
    for (auto _ : state) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = 0;
        u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &n, src.data(), static_cast<int32_t>(src.size()), &err);
        if (U_FAILURE(err)) state.SkipWithError("u_strFromUTF8 failed");
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}

void Utf8ToUtf16_iconv(benchmark::State& state) {
    const std::string& src = Utf8Of(Source(static_cast<int>(state.range(0))));
    // With the byte order in the name, iconv writes no byte order mark, so the output holds the
    // text alone.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    // Counted in bytes: up to one two-byte unit per input byte, with four bytes to spare.
    std::vector<char> out(src.size() * 2 + 4);
    for (auto _ : state) {
        std::size_t n = RunIconv(cd, src.data(), src.size(), out.data(), out.size());
        if (n == 0) state.SkipWithError("iconv failed");
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
    state.SetLabel(Name(static_cast<int>(state.range(0))));
}

// ---- UTF-16 -> Windows-1250 -----------------------------------------------

// range(0): 0 ASCII, 2 Central European text.
void Utf16ToSingle_zv(benchmark::State& state) {
    const std::u16string& src = Source(static_cast<int>(state.range(0)));
    // A single-byte charset needs at most one byte per UTF-16 unit, so the input length in units
    // is enough.
    std::vector<char> out(src.size());
    for (auto _ : state) {
        // The table is fetched inside the loop, so the cost of this lookup is part of the measured
        // time.
        const unsigned char* reverse = zv::ReverseTable(csWin1250);
        std::size_t n = zv::Utf16ToSingle(src.data(), src.size(), reverse, out.data());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() * 2));
    // Argument 2 is mapped to the label "mixed", so the results line up with the names used by the
    // UTF-8 benchmarks.
    state.SetLabel(Name(state.range(0) == 0 ? 0 : 1));
}

void Utf16ToSingle_icu(benchmark::State& state) {
    const std::u16string& src = Source(static_cast<int>(state.range(0)));
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("windows-1250", &err);
    std::vector<char> out(src.size() + 1);
    for (auto _ : state) {
        err = U_ZERO_ERROR;
        ucnv_reset(cnv);
        int32_t n = ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), src.data(),
                                    static_cast<int32_t>(src.size()), &err);
        if (U_FAILURE(err)) state.SkipWithError("ucnv_fromUChars failed");
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    ucnv_close(cnv);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() * 2));
    state.SetLabel(Name(state.range(0) == 0 ? 0 : 1));
}

void Utf16ToSingle_iconv(benchmark::State& state) {
    const std::u16string& src = Source(static_cast<int>(state.range(0)));
    // iconv reports a character missing from the target charset as an error, which RunIconv turns
    // into 0. The text behind argument 2 must therefore stay representable in Windows-1250.
    iconv_t cd = iconv_open("WINDOWS-1250", "UTF-16LE");
    std::vector<char> out(src.size());
    for (auto _ : state) {
        std::size_t n = RunIconv(cd, reinterpret_cast<const char*>(src.data()), src.size() * 2, out.data(), out.size());
        if (n == 0) state.SkipWithError("iconv failed");
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() * 2));
    state.SetLabel(Name(state.range(0) == 0 ? 0 : 1));
}

// ---- through the value type (allocation and cache included) ---------------

void VariantGetText(benchmark::State& state) {
    const std::u16string& src = Source(static_cast<int>(state.range(0)));
    const int target = static_cast<int>(state.range(1));
    // GetText is called on the copy and not on v, so v gathers no converted text that the
    // assignment in the loop could carry over. The assignment is timed together with the
    // conversion.
    CZVVariant v(src, dtString);
    CZVVariant other;
    for (auto _ : state) {
        other = v;  // a fresh value: the cache starts empty
        benchmark::DoNotOptimize(other.GetText(target));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size() * 2));
    state.SetLabel(std::string(Name(state.range(0) == 0 ? 0 : 1)) + (target == csUTF8 ? " to UTF-8" : " to Windows-1250"));
}

}  // namespace

BENCHMARK(Utf16ToUtf8_zv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf16ToUtf8_icu)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf16ToUtf8_icuUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf16ToUtf8_iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf8ToUtf16_zv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf8ToUtf16_icu)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf8ToUtf16_icuUtf8)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf8ToUtf16_iconv)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
// The second argument is 2, not 1, because the mixed text holds Russian, Greek and Chinese
// characters that Windows-1250 lacks.
BENCHMARK(Utf16ToSingle_zv)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf16ToSingle_icu)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(Utf16ToSingle_iconv)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);
// The pairs are text and target charset. The Central European text is the one paired with
// Windows-1250, as in the single-byte benchmarks.
BENCHMARK(VariantGetText)->Args({0, csUTF8})->Args({1, csUTF8})->Args({2, csWin1250})->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
