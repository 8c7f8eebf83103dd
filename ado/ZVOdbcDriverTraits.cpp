// The driver traits of an ODBC session, from what the driver says about itself.
#include "ado/ZVOdbcDriverTraits.h"

#include "ado/ZVOdbcConnectionString.h"
#include "frame/ZVString.h"

namespace zv {

// Classifies the driver by name first, then derives each capability flag from that kind; the DBMS
// name only helps decide transactSql, and the version is just stored. Connect calls this once
// after login, and the session's statements, cursors and bulk copy then read the result.
OdbcDriverTraits TraitsForDriver(const std::u16string& driverName, const std::u16string& driverVersion,
                                 const std::u16string& dbmsName) {
    OdbcDriverTraits t;
    t.driverName = driverName;
    t.driverVersion = driverVersion;
    t.dbmsName = dbmsName;
    const std::u16string lower = ToLower(driverName);
    // Microsoft's test comes first, so a name matching both counts as Microsoft's; a name matching
    // neither keeps kOther.
    if (DriverChoiceFor(driverName).microsoft) t.kind = OdbcDriverKind::kMicrosoft;
    else if (lower.find(u"tdsodbc") != std::u16string::npos || lower.find(u"freetds") != std::u16string::npos)
        t.kind = OdbcDriverKind::kFreeTds;
    t.unlimitedLength = t.kind == OdbcDriverKind::kMicrosoft;
    t.parameterArrays = t.kind != OdbcDriverKind::kOther;
    // The connection string asks Microsoft's driver for MARS_Connection.
    t.multipleActiveResults = t.kind == OdbcDriverKind::kMicrosoft;
    t.serverDateTimeTypes = t.kind == OdbcDriverKind::kMicrosoft;
    // An unrecognised driver reporting "Microsoft SQL Server" still gets transactSql, but neither
    // parameter arrays nor bulk copy.
    t.transactSql = t.kind != OdbcDriverKind::kOther || ToLower(dbmsName).find(u"sql server") != std::u16string::npos;
    if (t.kind == OdbcDriverKind::kFreeTds) {
        t.bulkApi = OdbcBulkApi::kConnectAttributes;
        t.bulk.available = true;
    } else if (t.kind == OdbcDriverKind::kMicrosoft) {
        t.bulkApi = OdbcBulkApi::kExportedFunctions;
        // Positional values: reordering the fields of BulkCopyFacts would silently change their
        // meaning here.
        t.bulk = BulkCopyFacts{true, true, true, true, true};
    }
    return t;
}

}  // namespace zv
