// The library's exception: numbered errors, texts of failures, message boxes.
#include "frame/CZVMSSQLAzureException.h"

#include "frame/ZVModule.h"
#include "frame/ZVString.h"

CZVException::~CZVException() = default;

namespace {
constexpr int kTextError = -48;
constexpr int kUnknownError = -100;
constexpr int kMemoryError = -3;
}  // namespace

CZVMSSQLAzureException::CZVMSSQLAzureException()
    : m_nErrCode(-1), m_nErrNumber(kUnknownError), m_strError(zv::LoadMessageText(111)) {}

CZVMSSQLAzureException::CZVMSSQLAzureException(int errorNumber) : m_nErrCode(-1), m_nErrNumber(errorNumber) {
    if (errorNumber == kUnknownError) {
        m_strError = zv::LoadMessageText(111);
        return;
    }
    if (errorNumber == kMemoryError) {
        m_strError = zv::LoadMessageText(110);
        return;
    }
    static const struct { int number; unsigned int id; } kTable[] = {{1, 1}, {5, 122}, {4, 130}, {3, 131}, {6, 132}};
    for (const auto& entry : kTable)
        if (entry.number == errorNumber) {
            m_strError = zv::LoadMessageText(entry.id);
            return;
        }
}

CZVMSSQLAzureException::CZVMSSQLAzureException(std::u16string text, unsigned int code)
    : m_nErrCode(static_cast<std::int32_t>(code)), m_nErrNumber(kTextError), m_strError(std::move(text)) {}

CZVMSSQLAzureException::CZVMSSQLAzureException(std::u16string text, unsigned int code, ZVDiagnosticRecords records)
    : m_nErrCode(static_cast<std::int32_t>(code)),
      m_nErrNumber(kTextError),
      m_strError(std::move(text)),
      m_diagnostics(std::move(records)) {}

CZVMSSQLAzureException::CZVMSSQLAzureException(const std::exception& error)
    : m_nErrCode(0), m_nErrNumber(kTextError) {
    m_strError = zv::FromUtf8(error.what());
    if (m_strError.size() > 254) m_strError.resize(254);
}

CZVMSSQLAzureException::CZVMSSQLAzureException(const CZVMSSQLAzureException& other) = default;
CZVMSSQLAzureException& CZVMSSQLAzureException::operator=(const CZVMSSQLAzureException& other) = default;
CZVMSSQLAzureException::~CZVMSSQLAzureException() = default;

int CZVMSSQLAzureException::CodeFromHResult(std::int32_t hr) {
    const auto u = static_cast<std::uint32_t>(hr);
    if (u >= 0x80040200u && u <= 0x8004FFFFu) return static_cast<int>((u - 0x200u) & 0xFFFFu);
    return 0;
}

std::u16string CZVMSSQLAzureException::GetMessageBoxText() const {
    if (m_strError.empty()) return zv::LoadMessageText(111);
    if (m_nErrNumber == kTextError) return zv::Format(zv::LoadMessageText(102), m_nErrCode, m_strError);
    return zv::Format(zv::LoadMessageText(103), m_strError);
}

void CZVMSSQLAzureException::DoMessageBox(HWND owner) {
    zv::ShowMessageBox(owner, u"MS SQL SERVER", GetMessageBoxText(), mbiError);
}

int CZVMSSQLAzureException::GetErrNumber() { return m_nErrNumber; }
int CZVMSSQLAzureException::GetErrCode() { return m_nErrCode; }
std::u16string CZVMSSQLAzureException::GetErrString() { return m_strError; }
std::u16string CZVMSSQLAzureException::GetErrMessage() {
    return m_strError.empty() ? zv::LoadMessageText(111) : m_strError;
}
