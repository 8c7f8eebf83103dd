#pragma once

// What a user can do about a failed login, where the driver's own text does
// not say it.

#include <string>

#include "ado/ZVComError.h"

class CZVMSSQLAzureDatabaseConnectionInfo;

namespace zv {

// For an encrypted login with certificate checks that failed while the
// server's port answers (FreeTDS then reports only "Unable to connect to data
// source", SQLSTATE 08001): names the likely cause, a certificate that could
// not be checked, and the two remedies. Empty when that is not the case.
std::u16string TlsFailureHint(const CZVMSSQLAzureDatabaseConnectionInfo& settings, const CZVComError& error);

// True when a TCP connection to host:port is accepted within `seconds`.
bool PortAnswers(const std::u16string& host, long port, int seconds);

}  // namespace zv
