#pragma once

#include <cstdint>
#include <string>

#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"
#include "model/CZVDatabaseInfo.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVFilterInfo.h"
#include "model/CZVForeignKeyInfo.h"
#include "model/CZVIndexInfo.h"
#include "model/CZVTableInfo.h"

// Concrete database-neutral descriptions (database kind dbNone). They hold
// the column, index and foreign-key data that the dialect classes hold for
// their database system, and write no SQL. Hosts and tests use them to
// build descriptions in code; CZVGenericClassFactory makes them.

class ZV_EXPORT CZVGenericFieldInfo : public CZVFieldInfo {
public:
    CZVGenericFieldInfo();
    CZVGenericFieldInfo(const CZVGenericFieldInfo& other);
    CZVGenericFieldInfo& operator=(const CZVGenericFieldInfo& other);
    ~CZVGenericFieldInfo() override;

    CZVObjectInfo* Clone(int flag) const override;
    // Equal when the common state and the column data are equal.
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;

    int HaveLength() const override;
    int NeedLength() const override;
    int HaveScale() const override;
    int HaveDefault() const override;
    // "TYPE[(length[,scale])][ NOT NULL][ DEFAULT value][ AUTO_INCREMENT]"
    std::u16string GetSQLTypeString() const override;
    std::u16string GetSrcTypeString() const override;
    void SetSrcTypeString(std::u16string text) override;
    // The stored data type (set with SetStoredDataType or SetDataType).
    DataTypes GetDataType() const override;
    std::u16string GetSQLType() const override;
    long GetSQLLength() const override;
    long GetSQLScale() const override;
    CZVVariant* GetDefault() const override;
    int GetNULLable() const override;
    int GetUnsigned() const override;
    int GetAutoIncrement() const override;
    void SetSQLType(std::u16string type) override;
    void SetSQLLength(long length) override;
    void SetSQLScale(long scale) override;
    // Text default; an empty text removes the default.
    void SetDefault(std::u16string value, std::u16string type) override;
    // Copies the value; null removes the default.
    void SetDefault(CZVVariant* value, std::u16string type) override;
    void SetNULLable(int flag) override;
    void SetUnsigned(int flag) override;
    void SetAutoIncrement(int flag) override;

    void SetDataType(DataTypes type);

protected:
    std::u16string m_strSQLType;
    std::u16string m_strSrcTypeString;
    std::int32_t m_nSQLLength = -1;
    std::int32_t m_nSQLScale = 0;
    CZVVariant* m_pDefault = nullptr;  // owned
    std::int32_t m_nNULLable = 1;
    std::int32_t m_nUnsigned = 0;
    std::int32_t m_nAutoIncrement = 0;
};

class ZV_EXPORT CZVGenericIndexFieldInfo : public CZVIndexFieldInfo {
public:
    CZVGenericIndexFieldInfo();
    explicit CZVGenericIndexFieldInfo(std::u16string fieldID);
    CZVGenericIndexFieldInfo(const CZVGenericIndexFieldInfo& other);
    ~CZVGenericIndexFieldInfo() override;

    CZVIndexFieldInfo* Clone() const override;
    // Entries carry no attributes of their own: always equal.
    bool operator==(CZVIndexFieldInfo& other) override;
    bool operator!=(CZVIndexFieldInfo& other) override;
};

class ZV_EXPORT CZVGenericIndexInfo : public CZVIndexInfo {
public:
    CZVGenericIndexInfo();
    CZVGenericIndexInfo(const CZVGenericIndexInfo& other);
    CZVGenericIndexInfo& operator=(const CZVGenericIndexInfo& other);
    ~CZVGenericIndexInfo() override;

    CZVObjectInfo* Clone(int flag) const override;
    int GetPrimaryKey() const override;
    int GetUnique() const override;
    void SetPrimaryKey(int flag) override;
    void SetUnique(int flag) override;

    // Appends a column entry by name (bound to an ID by BindColumns).
    void AddColumn(std::u16string fieldName);

protected:
    std::int32_t m_nPrimaryKey = 0;
    std::int32_t m_nUnique = 0;
};

class ZV_EXPORT CZVGenericForeignKeyFieldInfo : public CZVForeignKeyFieldInfo {
public:
    CZVGenericForeignKeyFieldInfo();
    CZVGenericForeignKeyFieldInfo(std::u16string fieldID, std::u16string referencedFieldID);
    CZVGenericForeignKeyFieldInfo(const CZVGenericForeignKeyFieldInfo& other);
    ~CZVGenericForeignKeyFieldInfo() override;

    CZVForeignKeyFieldInfo* Clone() const override;
};

class ZV_EXPORT CZVGenericForeignKeyInfo : public CZVForeignKeyInfo {
public:
    CZVGenericForeignKeyInfo();
    CZVGenericForeignKeyInfo(const CZVGenericForeignKeyInfo& other);
    CZVGenericForeignKeyInfo& operator=(const CZVGenericForeignKeyInfo& other);
    ~CZVGenericForeignKeyInfo() override;

    CZVObjectInfo* Clone(int flag) const override;
    ForeignActions GetActionUpdate() const override;
    ForeignActions GetActionDelete() const override;
    void SetActionUpdate(ForeignActions action) override;
    void SetActionDelete(ForeignActions action) override;

    // Appends a pair of columns by name (bound to IDs by BindColumns).
    void AddColumns(std::u16string fieldName, std::u16string referencedFieldName);

protected:
    ForeignActions m_nActionUpdate = faNoAction;
    ForeignActions m_nActionDelete = faNoAction;
};

class ZV_EXPORT CZVGenericFilterItemInfo : public CZVFilterItemInfo {
public:
    CZVGenericFilterItemInfo();
    CZVGenericFilterItemInfo(std::u16string fieldID, int condition, const CZVVariant& value, int conditionAdd);
    CZVGenericFilterItemInfo(const CZVGenericFilterItemInfo& other);
    ~CZVGenericFilterItemInfo() override;

    // Generic conditions have no SQL form: empty.
    std::u16string BuildQuery() override;
    CZVFilterItemInfo* Clone() const override;
};

class ZV_EXPORT CZVGenericFilterInfo : public CZVFilterInfo {
public:
    CZVGenericFilterInfo();
    CZVGenericFilterInfo(const CZVGenericFilterInfo& other);
    ~CZVGenericFilterInfo() override;

    DBTypes GetDBType() const override;
    // The free SQL text when it is used, else empty.
    std::u16string BuildQuery() override;
    CZVFilterInfo* Clone() const override;
};

class ZV_EXPORT CZVGenericTableInfo : public CZVTableInfo {
public:
    CZVGenericTableInfo();
    CZVGenericTableInfo(const CZVGenericTableInfo& source, int selectedOnly = 0);
    CZVGenericTableInfo& operator=(const CZVGenericTableInfo& source);
    ~CZVGenericTableInfo() override;

    CZVObjectInfo* Clone(int selectedOnly) const override;
};

class ZV_EXPORT CZVGenericDatabaseInfo : public CZVDatabaseInfo {
public:
    CZVGenericDatabaseInfo();
    CZVGenericDatabaseInfo(const CZVGenericDatabaseInfo& source, int selectedOnly = 0);
    CZVGenericDatabaseInfo& operator=(const CZVGenericDatabaseInfo& source);
    ~CZVGenericDatabaseInfo() override;

    CZVObjectInfo* Clone(int selectedOnly) const override;
};
