#pragma once

#include <string>

#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"
#include "model/CZVFieldInfo.h"

// A SQL Server column: type name, length, scale and precision, nullability,
// default and identity; writes the column clause of CREATE TABLE and ALTER
// TABLE and validates columns described by other database systems.
class ZV_EXPORT CZVMSSQLAzureFieldInfo : public CZVFieldInfo {
public:
    CZVMSSQLAzureFieldInfo();
    CZVMSSQLAzureFieldInfo(const CZVMSSQLAzureFieldInfo& other);
    // name, type text (not used), extra attribute text, default text, nullable.
    CZVMSSQLAzureFieldInfo(std::u16string name, std::u16string type, std::u16string extra,
                           std::u16string defaultText, int nullable);
    CZVMSSQLAzureFieldInfo& operator=(const CZVMSSQLAzureFieldInfo& other);
    ~CZVMSSQLAzureFieldInfo() override;

    DBTypes GetDBType() const override;
    ZVTypeErrors GetCorrect() override;
    CZVObjectInfo* Clone(int n) const override;
    bool operator==(CZVObjectInfo& other) override;
    bool operator!=(CZVObjectInfo& other) override;

    int HaveLength() const override;
    int NeedLength() const override;
    int HaveScale() const override;
    int HaveDefault() const override;
    std::u16string GetSQLTypeString() const override;
    std::u16string GetSrcTypeString() const override;
    void SetSrcTypeString(std::u16string text) override;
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
    void SetDefault(std::u16string value, std::u16string type) override;
    void SetDefault(CZVVariant* value, std::u16string type) override;
    void SetNULLable(int nullable) override;
    void SetUnsigned(int flag) override;
    void SetAutoIncrement(int flag) override;
    // The IDENTITY clause follows the start and step values.
    void SetAutoIncrementStartValue(long start) override;
    void SetAutoIncrementStepValue(long step) override;
    // TypeMappedString := GetSQLTypeString(), which already names the
    // collation.
    void RefreshTypeMappedString() override;

    // The fractional-second digits of TIME, DATETIME2 and DATETIMEOFFSET
    // (0 to 7); -1 when not given, which writes the bare type (7 digits).
    int GetFractionDigits() const { return m_fractionDigits; }
    void SetFractionDigits(int digits) { m_fractionDigits = digits; }
    // Whether the type takes fractional-second digits.
    static bool HasFractionDigits(const std::u16string& sqlType);

    // The default as the server wrote it (sys.default_constraints), written
    // unchanged in DEFAULT; empty when the default is only the value of
    // GetDefault. Either SetDefault clears it.
    std::u16string GetDefaultExpression() const { return m_defaultExpression; }
    void SetDefaultExpression(std::u16string expression) { m_defaultExpression = std::move(expression); }
    // The name of the default's constraint when the source gave it one;
    // empty lets the server name it.
    std::u16string GetDefaultName() const { return m_defaultName; }
    void SetDefaultName(std::u16string name) { m_defaultName = std::move(name); }
    // A default text as a catalog returns it, taken as the server wrote it:
    // the expression is kept, and the value (GetDefault) is set when the
    // text is a literal, a number, NULL or a clock or GUID function (the
    // value stays NULL for any other expression, such as NEXT VALUE FOR).
    void SetServerDefault(const std::u16string& definition);
    // Whether SetServerDefault can give a value for the text.
    static bool IsNormalisableDefault(const std::u16string& definition);

    // The generic data type of a SQL Server type name (any case); unknown
    // names are text.
    static DataTypes GetDataType(const std::u16string& sqlType);

    std::u16string GetSQLTypeExtra() const;
    void SetSQLTypeExtra(std::u16string extra);
    std::u16string GetSQLTypeModifiers() const;
    void SetSQLTypeModifiers(std::u16string modifiers);
    std::u16string GetSQLTypeValues() const;
    void SetSQLTypeValues(std::u16string values);
    long GetSQLPrec() const;
    void SetSQlPrec(long precision);

    // The type with its length or precision, without nullability.
    std::u16string BuildTypeString() const;
    std::u16string CorrectSQLSynonymous(std::u16string type);
    void ParseTypeString(std::u16string text);

private:
    // Whether VARCHAR(MAX), NVARCHAR(MAX) and VARBINARY(MAX) may be written
    // for this column's server.
    bool MaxTypesAllowed() const;
    void SetDefaultFromText(const std::u16string& text);

    std::u16string m_SQLType;
    std::u16string m_SQLTypeModifiers;
    std::u16string m_SQLTypeValues;
    std::u16string m_SQLTypeExtra;
    std::u16string m_SrcTypeString;
    // HaveLength and BuildTypeString normalise the length when asked.
    mutable long m_length = 0;
    long m_scale = 0;
    long m_precision = 0;
    int m_autoIncrement = 0;
    int m_nullable = 1;
    mutable CZVVariant m_default;
    int m_fractionDigits = -1;
    std::u16string m_defaultExpression;
    std::u16string m_defaultName;
};
