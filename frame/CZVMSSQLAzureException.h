#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>

#include "frame/CZVException.h"
#include "frame/ZVDiagnostic.h"

// The exception of the library. Library conditions carry a numbered error;
// failures with their own text (access-layer, platform) carry error number
// -48, the text and an accompanying code.
class ZV_EXPORT CZVMSSQLAzureException : public CZVException {
public:
    CZVMSSQLAzureException();
    explicit CZVMSSQLAzureException(int errorNumber);
    CZVMSSQLAzureException(std::u16string text, unsigned int code);
    // An access-layer failure: its text, its 16-bit code and the driver's
    // diagnostic records (made in connection/ZVAccessErrors.h).
    CZVMSSQLAzureException(std::u16string text, unsigned int code, ZVDiagnosticRecords records);
    // Platform exceptions: a standard exception's message (at most 254
    // characters) with code 0.
    explicit CZVMSSQLAzureException(const std::exception& error);
    CZVMSSQLAzureException(const CZVMSSQLAzureException& other);
    CZVMSSQLAzureException& operator=(const CZVMSSQLAzureException& other);
    ~CZVMSSQLAzureException() override;

    void DoMessageBox(HWND owner) override;
    int GetErrNumber() override;
    int GetErrCode() override;
    std::u16string GetErrString() override;
    std::u16string GetErrMessage() override;

    // The driver's records of an access-layer failure (empty otherwise), so
    // that a caller can ask for SQLSTATE 42S02 or native error 208.
    const ZVDiagnosticRecords& GetDiagnostics() const { return m_diagnostics; }
    bool HasSqlState(std::u16string_view state) const { return zv::HasSqlState(m_diagnostics, state); }
    bool HasNativeError(long nativeError) const { return zv::HasNativeError(m_diagnostics, nativeError); }

    // The text that DoMessageBox shows.
    std::u16string GetMessageBoxText() const;

    // The 16-bit code of an access-layer failure: HRESULTs from 0x80040200
    // to 0x8004FFFF give the HRESULT minus 0x200 (low 16 bits), others 0.
    static int CodeFromHResult(std::int32_t hr);

private:
    std::int32_t m_nErrCode = -1;
    std::int32_t m_nErrNumber = -100;
    std::u16string m_strError;
    ZVDiagnosticRecords m_diagnostics;
};
