#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "model/CZVQueryInfo.h"

// A SQL Server view description: builds the SELECT statement of CREATE
// VIEW from the statement trees.
class ZV_EXPORT CZVMSSQLAzureQueryInfo : public CZVQueryInfo {
public:
    CZVMSSQLAzureQueryInfo();
    CZVMSSQLAzureQueryInfo(const CZVMSSQLAzureQueryInfo& source, int flag = 0);
    ~CZVMSSQLAzureQueryInfo() override;

    DBTypes GetDBType() const override;
    CZVObjectInfo* Clone(int flag) const override;
    // Resolves the names (which changes the description) and writes the
    // statement.
    std::u16string BuildQuerySQL() override;

    // The schema the view was read from; empty for the connection's.
    std::u16string GetViewSchema() const { return m_strViewSchema; }
    void SetViewSchema(std::u16string schema) { m_strViewSchema = std::move(schema); }

private:
    std::u16string m_strViewSchema;
};
