// The "not available yet" failure of structure operations this build lacks.

#include "structure/ZVStructurePending.h"

#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"

namespace zv {
void StructureNotAvailable(std::u16string_view operation) {
    throw CZVMSSQLAzureException(
        zv::Format(u"%s is not available yet in this build of the library", std::u16string(operation)), 0);
}
}  // namespace zv
