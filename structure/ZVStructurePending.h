#pragma once

#include <string_view>

namespace zv {
// Operations of the structure subsystem that this build does not have yet.
[[noreturn]] void StructureNotAvailable(std::u16string_view operation);
}  // namespace zv
