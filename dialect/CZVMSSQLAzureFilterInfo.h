#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "model/CZVFilterInfo.h"

// One condition of a SQL Server row filter: a parenthesised predicate.
class ZV_EXPORT CZVMSSQLAzureFilterItemInfo : public CZVFilterItemInfo {
public:
    CZVMSSQLAzureFilterItemInfo();
    CZVMSSQLAzureFilterItemInfo(const CZVMSSQLAzureFilterItemInfo& other);
    CZVMSSQLAzureFilterItemInfo& operator=(const CZVMSSQLAzureFilterItemInfo& other);

    // The predicate, for example ([Price]<=2.5). Throws
    // CZVMSSQLAzureException for an unknown condition code.
    std::u16string BuildQuery() override;
    CZVFilterItemInfo* Clone() const override;
};

// A SQL Server row filter: the conditions joined into the text that follows
// WHERE.
class ZV_EXPORT CZVMSSQLAzureFilterInfo : public CZVFilterInfo {
public:
    CZVMSSQLAzureFilterInfo();
    CZVMSSQLAzureFilterInfo(const CZVMSSQLAzureFilterInfo& other);

    DBTypes GetDBType() const override;
    std::u16string BuildQuery() override;
    CZVFilterInfo* Clone() const override;
};
