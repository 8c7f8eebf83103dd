// Questions callers ask of a failure's diagnostic records.
#include "frame/ZVDiagnostic.h"

namespace zv {

bool HasSqlState(const ZVDiagnosticRecords& records, std::u16string_view state) {
    for (const auto& r : records) {
        if (state.size() < 5 ? std::u16string_view(r.sqlState).substr(0, state.size()) == state : r.sqlState == state)
            return true;
    }
    return false;
}

bool HasNativeError(const ZVDiagnosticRecords& records, long nativeError) {
    for (const auto& r : records)
        if (r.nativeError == nativeError) return true;
    return false;
}

}  // namespace zv
