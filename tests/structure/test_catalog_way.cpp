// Choosing once per connection between the catalog procedures and the catalog views.

#include <gtest/gtest.h>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "frame/CZVMSSQLAzureException.h"
#include "structure/ZVCatalogQueries.h"

namespace {

namespace cat = zv::catalog;

CZVMSSQLAzureException Failure(long nativeError) {
    return CZVMSSQLAzureException(u"failed", 0, {ZVDiagnosticRecord(u"42000", nativeError, u"failed")});
}

struct Calls {
    int procedures = 0;
    int views = 0;
};

// Reads once through RunByWay; the procedure reading throws `error` when set.
void Read(CZVMSSQLAzureDatabaseConnection& c, Calls& run, const CZVMSSQLAzureException* error) {
    cat::RunByWay(
        &c,
        [&] {
            ++run.procedures;
            if (error) throw *error;
        },
        [&] { ++run.views; });
}

TEST(CatalogWay, AMissingProcedureSwitchesTheConnectionToTheViewsForGood) {
    for (long native : {2812L, 33557097L}) {
        CZVMSSQLAzureDatabaseConnection c;
        Calls run;
        const CZVMSSQLAzureException missing = Failure(native);
        Read(c, run, &missing);
        EXPECT_EQ(c.GetCatalogWay(), cat::kWayViews) << native;
        Read(c, run, &missing);
        EXPECT_EQ(run.procedures, 1) << native;
        EXPECT_EQ(run.views, 2) << native;
    }
}

TEST(CatalogWay, ProceduresThatAnswerAreKeptAndLaterFailuresPassOn) {
    CZVMSSQLAzureDatabaseConnection c;
    Calls run;
    Read(c, run, nullptr);
    EXPECT_EQ(c.GetCatalogWay(), cat::kWayProcedures);
    const CZVMSSQLAzureException missing = Failure(2812);
    EXPECT_THROW(Read(c, run, &missing), CZVMSSQLAzureException);
    EXPECT_EQ(run.views, 0);
}

TEST(CatalogWay, OtherFailuresDecideNothing) {
    CZVMSSQLAzureDatabaseConnection c;
    Calls run;
    const CZVMSSQLAzureException invalidObject = Failure(208);
    EXPECT_THROW(Read(c, run, &invalidObject), CZVMSSQLAzureException);
    EXPECT_EQ(c.GetCatalogWay(), cat::kWayUnknown);
    const CZVMSSQLAzureException noRecords(u"driver gone", 0);
    EXPECT_FALSE(cat::IsMissingProcedure(noRecords));
}

}  // namespace
