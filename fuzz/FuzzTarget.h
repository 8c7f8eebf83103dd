#pragma once

// What every fuzz harness uses: the target macro, property checks and a
// reader that splits the fuzzer's bytes into the pieces a harness needs.
//
// A harness is written once and runs in two places: linked with libFuzzer
// (ZV_FUZZING, clang), where a failed property aborts so that the fuzzer
// keeps the input; and in zv_fuzz_regression_tests, where each file of the
// target's corpus and regression folders is fed to it once and a failed
// property is a failed test.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zv::fuzz {

using TargetFunction = int (*)(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;
    TargetFunction run;
};

// Every harness of the program, in registration order.
std::vector<Target>& Targets();

struct Registration {
    Registration(const char* name, TargetFunction run);
};

// Thrown (regression runner) or reported before abort (libFuzzer) when a
// harness finds a property broken. Deliberately not a std::exception, so
// that no catch of the library's own errors in a harness can swallow it.
struct PropertyFailure {
    std::string what;
};

[[noreturn]] void Fail(const char* check, const char* file, int line, const std::string& detail);

// UTF-8 of a UTF-16 text with every unit outside printable ASCII as \uXXXX,
// for failure messages.
std::string Show(std::u16string_view text);
std::string ShowBytes(std::string_view bytes);

// Splits the input: a few bytes as small numbers, then texts.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_pos >= m_size; }
    std::size_t Remaining() const { return m_size - m_pos; }
    // One byte (0 when the input is used up).
    std::uint8_t Byte();
    // A number in [0, count).
    unsigned Pick(unsigned count) { return count == 0 ? 0 : Byte() % count; }
    // Bytes up to the next separator byte 0x00 (dropped) or the end.
    std::string Piece();
    // The rest of the input.
    std::string Rest();
    // Piece() / Rest() read as UTF-16 code units (two bytes each, little
    // endian; an odd last byte is one more unit).
    std::u16string Piece16();
    std::u16string Rest16();
    // Piece() read as Latin-1, one unit per byte: for grammars of ASCII
    // syntax, where the fuzzer finds keywords faster byte by byte.
    std::u16string PieceLatin1();
    std::u16string RestLatin1();

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

std::u16string Units(std::string_view bytes);
std::u16string Latin1(std::string_view bytes);

}  // namespace zv::fuzz

#define ZV_FUZZ_CHECK(cond, detail)                                    \
    do {                                                               \
        if (!(cond)) ::zv::fuzz::Fail(#cond, __FILE__, __LINE__, (detail)); \
    } while (0)

#if defined(ZV_FUZZING)
#define ZV_FUZZ_ENTRY(name)                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        return ZvFuzz_##name(data, size);                                                \
    }
#else
#define ZV_FUZZ_ENTRY(name)
#endif

// Defines the harness `name`: ZV_FUZZ_TARGET(charsets) { ... data, size ... }
#define ZV_FUZZ_TARGET(name)                                                       \
    static int ZvFuzz_##name(const std::uint8_t* data, std::size_t size);          \
    static const ::zv::fuzz::Registration zvFuzzRegistration_##name(#name, ZvFuzz_##name); \
    ZV_FUZZ_ENTRY(name)                                                            \
    static int ZvFuzz_##name(const std::uint8_t* data, std::size_t size)
