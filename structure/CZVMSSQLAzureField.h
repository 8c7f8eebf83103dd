#pragma once

#include <memory>
#include <string>

#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/ZVExport.h"
#include "structure/CZVField.h"
#include "structure/ZVCatalogQueries.h"

class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureTable;
class CZVMSSQLAzureFieldInfo;

// One column of a live table: its description read from the catalog, and
// the ALTER statements that change it.
//
// The column keeps its 1-based catalog position (ORDINAL_POSITION); the
// refresh after a change reads the column again at that position.
class ZV_EXPORT CZVMSSQLAzureField : public CZVField {
public:
    CZVMSSQLAzureField();
    CZVMSSQLAzureField(const CZVMSSQLAzureField&) = delete;
    CZVMSSQLAzureField& operator=(const CZVMSSQLAzureField&) = delete;
    ~CZVMSSQLAzureField() override;

    std::u16string GetFieldName() override;
    std::u16string GetSQLType() override;
    long GetSQLLength() override;
    long GetSQLScale() override;
    CZVVariant* GetDefault() override;
    int GetNullable() override;
    int GetAutoIncrement() override;
    // Always 0.
    int GetUnsigned() override;
    CZVFieldInfo* GetFieldInfo() override;
    int SetFieldName(std::u16string newName, int refresh) override;
    int SetDefault(CZVVariant* value, int refresh) override;
    int SetSQLType(std::u16string type, long length, long scale, int refresh) override;
    int SetSQLLength(long length, long unused, int refresh) override;
    int SetNullable(int nullable, int refresh) override;
    int SetFieldInfo(CZVFieldInfo* info, int refresh) override;
    CZVDatabaseConnection* GetDatabaseConnection() override;
    CZVTableSet* GetTableSet() override;
    CZVTable* GetTable() override;

    // Fills the column from given catalog values (the table's loader).
    void Create(CZVMSSQLAzureTable* table, std::u16string name, std::u16string dataType, std::u16string nullable,
                int maxLength, std::u16string defaultText, int precision, int scale, int identity, long seed,
                long increment);
    // The same, reading the identity settings from the server.
    void Create(CZVMSSQLAzureTable* table, std::u16string name, std::u16string dataType, std::u16string nullable,
                int maxLength, std::u16string defaultText, int precision, int scale);
    // Fills the column from one row of the catalog's column listing.
    void Create(CZVMSSQLAzureTable* table, const zv::catalog::ColumnFacts& facts);
    // Reads the column at a 1-based catalog position; throws "Invalid field
    // name" (13) when the table has no columns.
    void Create(CZVMSSQLAzureTable* table, int position);
    // Reads the column of that name; throws "Invalid field name" (13) when
    // the table has no such column.
    void Create(CZVMSSQLAzureTable* table, std::u16string name);

    // Reads the identity settings of the column from the server.
    void AutoIncrementSet();

    std::u16string GetSQLTypeString();
    std::u16string GetSQLTypeModifiers();
    std::u16string GetSQLTypeValues();
    std::u16string GetExtra();
    // The object id of the column's table ([schema].[table]); 0 when absent.
    long GetObjectId();
    // The column's 1-based catalog position; -1 before Create.
    int GetPosition() const { return m_nPosition; }
    // Catalog facts the generic description has no place for.
    int GetComputed() const { return m_nComputed; }
    std::u16string GetComputedDefinition() const { return m_strComputedDefinition; }
    void SetComputed(int computed, std::u16string definition, int persisted = 0);
    // The identity's seed and increment (0 when the column is no identity).
    long GetAutoIncrementStartValue() const { return m_nSeed; }
    long GetAutoIncrementStepValue() const { return m_nIncrement; }
    void SetPosition(int position) { m_nPosition = position; }

    // The ALTER batch for a column change. The type modifiers, the extra
    // text and the second long are accepted and not used.
    static std::u16string MakeChangeFieldQuery(CZVMSSQLAzureTable* table, CZVMSSQLAzureField* field,
                                               std::u16string newName, std::u16string newType,
                                               std::u16string typeModifiers, std::u16string typeValues,
                                               std::u16string nullable, std::u16string extra, long length,
                                               long unused, CZVVariant* defaultValue);

protected:
    void SetIdentity(int identity, long seed, long increment);
    // Runs a change batch and, on refresh, reads the column again.
    int RunChange(const std::u16string& sql, int refresh);

    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;
    CZVMSSQLAzureTable* m_pTable = nullptr;
    int m_nPosition = -1;
    std::unique_ptr<CZVMSSQLAzureFieldInfo> m_pFieldInfo;
    CZVMSSQLAzureRecordsetQuery m_Query;
    long m_nSeed = 0;
    long m_nIncrement = 0;
    int m_nComputed = 0;
    std::u16string m_strComputedDefinition;
};
