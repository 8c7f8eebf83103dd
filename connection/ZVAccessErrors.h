#pragma once

// The one place where failures of the access layer (CZVComError) become the
// library's exception: error number -48, the joined description as text, the
// 16-bit code of the HRESULT and the driver's diagnostic records.

#include <string_view>
#include <utility>

#include "ado/ZVComError.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVExport.h"

namespace zv {

// What an operation says of the failure beside the driver's own text.
struct AccessErrorContext {
    std::u16string_view prefix = {};  // written before the description as "prefix: description"
    bool keepCode = true;        // false: code 0 (RunSQL reports its failures so)
    std::u16string_view hint = {};    // written after the description, on a line of its own
};

ZV_EXPORT CZVMSSQLAzureException ToLibraryException(const CZVComError& error, AccessErrorContext context = {});

[[noreturn]] ZV_EXPORT void ThrowAccessError(const CZVComError& error, AccessErrorContext context = {});

// Runs `work` and lets an access-layer failure leave as the library's
// exception; the result of `work` is passed on.
template <class Work>
decltype(auto) AccessCall(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const CZVComError& error) {
        ThrowAccessError(error);
    }
}

}  // namespace zv
