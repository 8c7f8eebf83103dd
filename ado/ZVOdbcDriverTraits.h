#pragma once

// What the ODBC provider knows about the driver of a session, chosen once
// when the session connects (from SQL_DRIVER_NAME, SQL_DRIVER_VER and
// SQL_DBMS_NAME), so that every driver rule has one home.

#include <string>

namespace zv {

enum class OdbcDriverKind { kFreeTds, kMicrosoft, kOther };

struct OdbcDriverTraits {
    OdbcDriverKind kind = OdbcDriverKind::kOther;
    std::u16string driverName;  // SQL_DRIVER_NAME, e.g. "libtdsodbc.so", "libmsodbcsql-18.5.so.1.1"
    std::u16string driverVersion;
    std::u16string dbmsName;    // SQL_DBMS_NAME, e.g. "Microsoft SQL Server"
    // Long parameters (beyond 4,000 characters or 8,000 bytes) are bound
    // with unlimited column size, which Microsoft's driver sends as the max
    // types; other drivers get the long-data types (see BindingFor).
    bool unlimitedLength = false;
    // The server speaks Transact-SQL, so the provider may ask it for
    // @@ROWCOUNT (both SQL Server drivers; not SQLite's test driver).
    bool transactSql = false;
    // More than one statement may have pending results on the session:
    // Microsoft's driver, whose connection string asks for
    // MARS_Connection=yes; FreeTDS never.
    bool multipleActiveResults = false;
    // Parameter arrays (SQL_ATTR_PARAMSET_SIZE) work with column-wise
    // binding and a status for each set: both SQL Server drivers. Others
    // (SQLite's stops at a failing set and counts only the sets before it
    // as processed, without per-set status) run the sets one by one.
    bool parameterArrays = false;
    // Bulk copy through the driver: neither is wired in (FreeTDS 1.3's
    // bulk copy fails against the local server); statements are used.
    bool bulkCopy = false;
    // time and datetimeoffset can be fetched as SQL Server's own C types
    // (SQL_C_SS_TIME2, SQL_C_SS_TIMESTAMPOFFSET): Microsoft's driver.
    // FreeTDS 1.3 refuses them ("Program type out of range"); its texts of
    // these two are read instead, their years padded.
    bool serverDateTimeTypes = false;
};

OdbcDriverTraits TraitsForDriver(const std::u16string& driverName, const std::u16string& driverVersion,
                                 const std::u16string& dbmsName);

}  // namespace zv
