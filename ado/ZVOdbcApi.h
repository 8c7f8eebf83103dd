#pragma once

// unixODBC's headers with the wide-character API (SQLWCHAR is UTF-16).
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide API must use UTF-16");

namespace zv {
inline SQLWCHAR* OdbcText(std::u16string& s) { return reinterpret_cast<SQLWCHAR*>(s.data()); }
inline const SQLWCHAR* OdbcText(const std::u16string& s) { return reinterpret_cast<const SQLWCHAR*>(s.c_str()); }
inline std::u16string FromOdbcText(const SQLWCHAR* p, std::size_t n) {
    return std::u16string(reinterpret_cast<const char16_t*>(p), n);
}
// SQL Server's own type codes.
inline constexpr SQLSMALLINT kSqlSsVariant = -150;
inline constexpr SQLSMALLINT kSqlSsXml = -152;
inline constexpr SQLSMALLINT kSqlSsTime2 = -154;
inline constexpr SQLSMALLINT kSqlSsTimestampOffset = -155;
}  // namespace zv
