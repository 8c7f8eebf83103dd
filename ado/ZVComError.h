#pragma once

#include <cstdint>
#include <string>

#include "frame/ZVDiagnostic.h"
#include "frame/ZVExport.h"

// HRESULT-like result codes of the access layer.
using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004u);

// A failure raised by the access layer: the HRESULT-like code, the
// provider's description (all its diagnostic records joined) and the records
// themselves (empty for the layer's own conditions).
class ZV_EXPORT CZVComError {
public:
    CZVComError(HRESULT hr, std::u16string description, ZVDiagnosticRecords records = {});
    HRESULT Error() const { return m_hr; }
    std::u16string Description() const { return m_description; }
    const ZVDiagnosticRecords& Records() const { return m_records; }
    // The system text of the code (see HResultText).
    std::u16string ErrorMessage() const;

private:
    HRESULT m_hr;
    std::u16string m_description;
    ZVDiagnosticRecords m_records;
};

namespace zv {
// The text of an HRESULT-like code: the layer's own text for the codes it
// knows, else "IDispatch error #%d" (codes 0x80040200..0x8004FFFF whose low
// word is not 0x0200) or "Unknown error 0x%0lX".
ZV_EXPORT std::u16string HResultText(HRESULT hr);
}  // namespace zv
