#pragma once

// What the ODBC provider knows about the driver of a session, chosen once
// when the session connects (from SQL_DRIVER_NAME, SQL_DRIVER_VER and
// SQL_DBMS_NAME), so that every driver rule has one home.

#include <string>

#include "ado/ZVProvider.h"

namespace zv {

enum class OdbcDriverKind { kFreeTds, kMicrosoft, kOther };
enum class OdbcBulkApi { kNone, kConnectAttributes, kExportedFunctions };

// SQL_COPT_SS_BCP: both SQL Server drivers enable their bulk copy only
// when this is on before the connection is made.
inline constexpr int kSqlCoptSsBcp = 1219;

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
    // Bulk copy: how the driver's bcp calls are reached (FreeTDS: as
    // connection attributes 1500 + n; Microsoft's driver: its exported bcp_*
    // functions), and what they carry without loss. FreeTDS 1.3 overruns
    // its buffer on long values (max types beyond about 8,000 bytes), has no
    // bulk form of xml, and parses date text with a two-digit-year rule
    // ("0001-01-01" becomes 2001) and rounds datetime2's seventh digit;
    // negative smallmoney values arrive wrong (-214748.3647 was stored as
    // 214748.3649 on the stand-in): those columns go through statements
    // with it.
    OdbcBulkApi bulkApi = OdbcBulkApi::kNone;
    BulkCopyFacts bulk;
    // time and datetimeoffset can be fetched as SQL Server's own C types
    // (SQL_C_SS_TIME2, SQL_C_SS_TIMESTAMPOFFSET): Microsoft's driver.
    // FreeTDS 1.3 refuses them ("Program type out of range"); its texts of
    // these two are read instead, their years padded.
    bool serverDateTimeTypes = false;
};

OdbcDriverTraits TraitsForDriver(const std::u16string& driverName, const std::u16string& driverVersion,
                                 const std::u16string& dbmsName);

}  // namespace zv
