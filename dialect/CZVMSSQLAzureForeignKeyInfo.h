#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "model/CZVForeignKeyInfo.h"

class CZVMSSQLAzureDatabaseInfo;

// One pair of columns of a SQL Server foreign key.
class ZV_EXPORT CZVMSSQLAzureForeignKeyFieldInfo : public CZVForeignKeyFieldInfo {
public:
    CZVMSSQLAzureForeignKeyFieldInfo();
    CZVMSSQLAzureForeignKeyFieldInfo(std::u16string fieldID, std::u16string referencedFieldID);
    CZVMSSQLAzureForeignKeyFieldInfo(const CZVMSSQLAzureForeignKeyFieldInfo& other);
    CZVMSSQLAzureForeignKeyFieldInfo& operator=(const CZVMSSQLAzureForeignKeyFieldInfo& other);

    CZVForeignKeyFieldInfo* Clone() const override;
    DBTypes GetDBType() const override;
};

// A SQL Server FOREIGN KEY constraint: referential actions, the constraint
// clause and validation.
class ZV_EXPORT CZVMSSQLAzureForeignKeyInfo : public CZVForeignKeyInfo {
public:
    CZVMSSQLAzureForeignKeyInfo();
    CZVMSSQLAzureForeignKeyInfo(const CZVMSSQLAzureForeignKeyInfo& other);
    ~CZVMSSQLAzureForeignKeyInfo() override;

    DBTypes GetDBType() const override;
    ZVTypeErrors GetCorrect() override;
    CZVObjectInfo* Clone(int n) const override;
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;
    ForeignActions GetActionUpdate() const override;
    ForeignActions GetActionDelete() const override;
    void SetActionUpdate(ForeignActions action) override;
    void SetActionDelete(ForeignActions action) override;

    // The action of a referential rule code as sp_fkeys reports it:
    // 0 CASCADE, 1 NO ACTION, 2 SET NULL, 3 SET DEFAULT; any other code
    // NO ACTION.
    ForeignActions GetAction(int code);
    // The SQL words of an action.
    std::u16string SetAction(ForeignActions action);
    int GetEnforceIntegrity() const { return m_enforceIntegrity; }
    void SetEnforceIntegrity(int flag) { m_enforceIntegrity = flag; }
    void SetConstraintFields(std::u16string& positions);
    void SetReferencedFields(std::u16string& positions);
    std::u16string GetConstraintFields() const { return m_constraintFields; }
    std::u16string GetReferencedFields() const { return m_referencedFields; }

    // CONSTRAINT [name] FOREIGN KEY (...) REFERENCES ...; empty when the key
    // cannot be resolved against its table and database.
    std::u16string MSSQLBuildQuery();
    ZVTypeErrors CheckForUniqueName();
    // Builds the column pairs from the "^"-separated 1-based column positions
    // of SetConstraintFields and SetReferencedFields. Throws
    // CZVMSSQLAzureException when the lists differ in length or name a
    // position outside a table.
    void SetFieldsForConstraint(CZVMSSQLAzureDatabaseInfo* database);

private:
    ForeignActions m_actionUpdate = faNoAction;
    ForeignActions m_actionDelete = faNoAction;
    std::u16string m_constraintFields;
    std::u16string m_referencedFields;
    int m_enforceIntegrity = 0;
};
