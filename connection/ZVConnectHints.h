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

// For a login that failed before the server was reached (SQLSTATE 08001 or
// a login time-out): names the cause a user can fix, an unknown host name, a
// port where nothing accepts connections, or no answer in time. Empty
// otherwise (the server answered and refused, or the cause is not known).
std::u16string ReachFailureHint(const CZVMSSQLAzureDatabaseConnectionInfo& settings, const CZVComError& error);

// What a TCP connection to host:port finds within `seconds`.
enum class Reach { kUnknownHost, kRefused, kNoAnswer, kAnswers };
Reach ProbePort(const std::u16string& host, long port, int seconds);

// True when a TCP connection to host:port is accepted within `seconds`.
bool PortAnswers(const std::u16string& host, long port, int seconds);

}  // namespace zv
