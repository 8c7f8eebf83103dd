// Turns access-layer failures into the library's exception.
#include "connection/ZVAccessErrors.h"

namespace zv {

CZVMSSQLAzureException ToLibraryException(const CZVComError& error, AccessErrorContext context) {
    std::u16string text = error.Description();
    if (!context.prefix.empty()) text = std::u16string(context.prefix) + u": " + text;
    if (!context.hint.empty()) text += u"\n" + std::u16string(context.hint);
    const int code = context.keepCode ? CZVMSSQLAzureException::CodeFromHResult(error.Error()) : 0;
    return CZVMSSQLAzureException(std::move(text), static_cast<unsigned int>(code), error.Records());
}

void ThrowAccessError(const CZVComError& error, AccessErrorContext context) {
    throw ToLibraryException(error, context);
}

}  // namespace zv
