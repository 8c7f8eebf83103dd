#pragma once

#include <string>

#include "frame/ZVExport.h"
#include "model/SelectItem.h"

class CZVQueryInfo;

// A select item written in Transact-SQL: literals, dates, functions and
// operators (with the rewrites of functions that the source dialect writes
// differently, such as IIF and IF), nested SELECTs and UNION parts.
class ZV_EXPORT CZVMSSQLAzureSelectItem : public SelectItem {
public:
    CZVMSSQLAzureSelectItem();
    explicit CZVMSSQLAzureSelectItem(SelectItemKind kind);
    CZVMSSQLAzureSelectItem(const CZVMSSQLAzureSelectItem& other);
    CZVMSSQLAzureSelectItem& operator=(const CZVMSSQLAzureSelectItem& other);
    ~CZVMSSQLAzureSelectItem() override;

    SelectItem* Clone() const override;
    std::u16string Build() override;
    std::u16string BuildFunction() override;
    // The children's texts separated by ",".
    virtual std::u16string BuildParam();

    std::u16string BuildSubQuery();
    std::u16string BuildUnion();
    std::u16string BuildUserFunction();
    // A date literal of the source dialect (#12/31/2009 10:20:30#) as
    // '20091231 10:20:30', a form SQL Server reads the same way whatever
    // the session's language and date format.
    std::u16string ConvertDateTimeMSSQL(std::u16string text);

protected:
    // The nested statement of a sub-query or UNION item; none here.
    virtual CZVQueryInfo* NestedQuery() const;
    std::u16string QuotedAliasName(const std::u16string& aliasName) const;
};

// A nested SELECT written in parentheses; owns its statement.
class ZV_EXPORT CZVMSSQLAzureSelectItemSubQuery : public CZVMSSQLAzureSelectItem {
public:
    CZVMSSQLAzureSelectItemSubQuery();
    // Takes over the statement.
    explicit CZVMSSQLAzureSelectItemSubQuery(CZVQueryInfo* query);
    CZVMSSQLAzureSelectItemSubQuery(const CZVMSSQLAzureSelectItemSubQuery& other);
    CZVMSSQLAzureSelectItemSubQuery& operator=(const CZVMSSQLAzureSelectItemSubQuery& other);
    ~CZVMSSQLAzureSelectItemSubQuery() override;

    SelectItem* Clone() const override;
    CZVQueryInfo* GetQuery() const;
    // Deletes the current statement and takes over the new one.
    void SetQuery(CZVQueryInfo* query);

protected:
    CZVQueryInfo* NestedQuery() const override;

private:
    CZVQueryInfo* m_pQuery = nullptr;  // owned
};

// A UNION part; owns its statement.
class ZV_EXPORT CZVMSSQLAzureSelectItemUnion : public CZVMSSQLAzureSelectItem {
public:
    CZVMSSQLAzureSelectItemUnion();
    // Takes over the statement.
    explicit CZVMSSQLAzureSelectItemUnion(CZVQueryInfo* query);
    CZVMSSQLAzureSelectItemUnion(const CZVMSSQLAzureSelectItemUnion& other);
    CZVMSSQLAzureSelectItemUnion& operator=(const CZVMSSQLAzureSelectItemUnion& other);
    ~CZVMSSQLAzureSelectItemUnion() override;

    SelectItem* Clone() const override;
    CZVQueryInfo* GetQuery() const;
    void SetQuery(CZVQueryInfo* query);

protected:
    CZVQueryInfo* NestedQuery() const override;

private:
    CZVQueryInfo* m_pQuery = nullptr;  // owned
};

// A column reference written with square brackets.
class ZV_EXPORT CZVMSSQLAzureSelectItemField : public SelectItemField {
public:
    CZVMSSQLAzureSelectItemField();
    CZVMSSQLAzureSelectItemField(std::u16string sourceTable, std::u16string sourceColumn);
    CZVMSSQLAzureSelectItemField(const CZVMSSQLAzureSelectItemField& other);
    CZVMSSQLAzureSelectItemField& operator=(const CZVMSSQLAzureSelectItemField& other);
    ~CZVMSSQLAzureSelectItemField() override;

    SelectItem* Clone() const override;
    std::u16string Build() override;

protected:
    std::u16string BuildWithAliace();
};

// A column reference by alias.
class ZV_EXPORT CZVMSSQLAzureSelectItemAlias : public SelectItemField {
public:
    CZVMSSQLAzureSelectItemAlias();
    CZVMSSQLAzureSelectItemAlias(const CZVMSSQLAzureSelectItemAlias& other);
    CZVMSSQLAzureSelectItemAlias& operator=(const CZVMSSQLAzureSelectItemAlias& other);
    ~CZVMSSQLAzureSelectItemAlias() override;

    SelectItem* Clone() const override;
    std::u16string Build() override;
};

namespace zv {

// Turns the double-quoted strings of the source dialect into Transact-SQL
// literals: a double quote outside '...' literals and [...] names becomes a
// single quote, and single quotes inside such a string are doubled. Text
// inside literals and bracketed names is left as it is.
ZV_EXPORT std::u16string DoubleQuotesToSingle(const std::u16string& sql);

}  // namespace zv
