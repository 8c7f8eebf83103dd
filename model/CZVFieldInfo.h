#pragma once

#include <string>

#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"

class CZVTableInfo;

// Database-neutral description of one table or view column. The dialect
// classes supply the SQL type, length, scale, default, nullability and
// auto-increment; only the common state of CZVObjectInfo is stored.
class ZV_EXPORT CZVFieldInfo : public CZVSourceFildInfo {
public:
    CZVFieldInfo();
    // Copies the common state (ID included); the copy belongs to no table.
    CZVFieldInfo(const CZVFieldInfo& other);
    CZVFieldInfo& operator=(const CZVFieldInfo& other);
    ~CZVFieldInfo() override;

    // Stores the flag, then tells the table (when there is one) so that its
    // selection and copy options follow its members.
    void SetSelected(int selected) override;
    // TypeMappedString := GetSQLTypeString(), followed by ", COLLATE %s"
    // when GetCollation() is not empty.
    void RefreshTypeMappedString() override;

    virtual CZVTableInfo* GetTable() const;
    virtual void SetTable(CZVTableInfo* table);
    virtual int HaveLength() const = 0;
    virtual int NeedLength() const = 0;
    virtual int HaveScale() const = 0;
    virtual int HaveDefault() const = 0;
    // Full column clause used in CREATE TABLE.
    virtual std::u16string GetSQLTypeString() const = 0;
    virtual std::u16string GetSrcTypeString() const = 0;
    virtual void SetSrcTypeString(std::u16string text) = 0;
    // Generic data type derived from the SQL type.
    virtual DataTypes GetDataType() const = 0;
    virtual std::u16string GetSQLType() const = 0;
    virtual long GetSQLLength() const = 0;
    virtual long GetSQLScale() const = 0;
    // The default value, owned by the column; null when there is none.
    virtual CZVVariant* GetDefault() const = 0;
    virtual int GetNULLable() const = 0;
    virtual int GetUnsigned() const = 0;
    virtual int GetAutoIncrement() const = 0;
    // The column's collation; empty for the database's default.
    virtual std::u16string GetCollation() const;
    virtual void SetCollation(std::u16string collation);
    virtual void SetSQLType(std::u16string type) = 0;
    virtual void SetSQLLength(long length) = 0;
    virtual void SetSQLScale(long scale) = 0;
    virtual void SetDefault(std::u16string value, std::u16string type) = 0;
    virtual void SetDefault(CZVVariant* value, std::u16string type) = 0;
    virtual void SetNULLable(int flag) = 0;
    virtual void SetUnsigned(int flag) = 0;
    virtual void SetAutoIncrement(int flag) = 0;
    virtual void SetTypeString(std::u16string text);

    // Facts every database system with them keeps: the first value and the
    // step of an auto-increment column (1 and 1 unless told otherwise), and
    // the expression of a computed column (empty for a stored column), kept
    // as the source wrote it, with whether its values are stored.
    long GetAutoIncrementStartValue() const { return m_nAutoIncrementStart; }
    long GetAutoIncrementStepValue() const { return m_nAutoIncrementStep; }
    virtual void SetAutoIncrementStartValue(long start) { m_nAutoIncrementStart = start; }
    virtual void SetAutoIncrementStepValue(long step) { m_nAutoIncrementStep = step; }
    std::u16string GetComputedDefinition() const { return m_strComputedDefinition; }
    int GetComputed() const { return m_strComputedDefinition.empty() ? 0 : 1; }
    int GetPersisted() const { return m_nPersisted; }
    void SetComputedDefinition(std::u16string definition, int persisted) {
        m_strComputedDefinition = std::move(definition);
        m_nPersisted = m_strComputedDefinition.empty() ? 0 : persisted;
    }

protected:
    CZVTableInfo* m_pTable = nullptr;  // not owned
    std::u16string m_strCollation;
    long m_nAutoIncrementStart = 1;
    long m_nAutoIncrementStep = 1;
    std::u16string m_strComputedDefinition;
    int m_nPersisted = 0;
};
