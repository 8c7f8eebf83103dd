// The access layer's failure and the texts of its codes.
#include "ado/ZVComError.h"

#include "frame/ZVString.h"

CZVComError::CZVComError(HRESULT hr, std::u16string description, ZVDiagnosticRecords records)
    : m_hr(hr), m_description(std::move(description)), m_records(std::move(records)) {}

std::u16string CZVComError::ErrorMessage() const { return zv::HResultText(m_hr); }

namespace zv {

std::u16string HResultText(HRESULT hr) {
    const auto u = static_cast<std::uint32_t>(hr);
    switch (u) {
    case 0x00000000u: return u"The operation completed successfully.";
    case 0x80004001u: return u"Not implemented";
    case 0x80004003u: return u"Invalid pointer";
    case 0x80004005u: return u"Unspecified error";
    case 0x8007000Eu: return u"Not enough memory resources are available to complete this operation.";
    case 0x80070057u: return u"The parameter is incorrect.";
    case 0x80020004u: return u"Parameter not found.";
    case 0x80020005u: return u"Type mismatch.";
    case 0x80020008u: return u"Bad variable type.";
    case 0x8002000Au: return u"Out of present range.";
    default: break;
    }
    if (u >= 0x80040200u && u <= 0x8004FFFFu && (u & 0xFFFFu) != 0x0200u)
        return Format(u"IDispatch error #%d", static_cast<int>((u - 0x200u) & 0xFFFFu));
    return Format(u"Unknown error 0x%0lX", u);
}

}  // namespace zv
