#pragma once

#include <cstdint>
#include <string>

#include "frame/ZVExport.h"
#include "model/ZVOwnedList.h"

class CZVQueryInfo;

// How a select item is written.
enum SelectItemKind : std::int32_t {
    siList = 0,          // a sequence of children (up to three are written)
    siText = 1,          // verbatim text
    siString = 2,        // a string literal held in text
    siDate = 3,          // a date literal held in text
    siFunction = 4,      // a function or operator (name, children)
    siField = 5,         // a column reference (SelectItemField)
    siSubQuery = 6,      // a nested SELECT (SelectItemSubQuery)
    siUserFunction = 7,  // a call of a user function: name and arguments
    siUnion = 8,         // a UNION part (SelectItemUnion)
    siTextAlt = 9,       // verbatim text, written like siText
    siAlias = 10,        // a column reference by alias
};

// One output column of a view: the table (name or alias, may be empty) and
// the column ("*" for all columns) it comes from, and further host data.
class ZV_EXPORT CFieldObject {
public:
    CFieldObject();
    CFieldObject(std::u16string table, std::u16string column);
    CFieldObject(const CFieldObject& other);
    CFieldObject& operator=(const CFieldObject& other);
    virtual ~CFieldObject();

    std::u16string table;
    std::u16string column;
    std::u16string text;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
    std::u16string extra;
};

// One node of a clause tree of a parsed SELECT statement. Deleting an item
// deletes its subtree; Clone copies it.
class ZV_EXPORT SelectItem {
public:
    SelectItem();
    explicit SelectItem(SelectItemKind kind);
    // Deep: every child is copied through its own Clone.
    SelectItem(const SelectItem& other);
    SelectItem& operator=(const SelectItem& other);

    virtual ~SelectItem();
    // A new deep copy of the same class.
    virtual SelectItem* Clone() const;
    // The item's SQL text (generic writing: the text).
    virtual std::u16string Build();
    // The SQL text of a function item: "a op b" when infix, else
    // "name(child,child,...)".
    virtual std::u16string BuildFunction();

    void SetOpenQuote(std::u16string quote);
    void SetCloseQuote(std::u16string quote);
    // Appends a child and takes it over.
    void AddChild(SelectItem* child);

    std::uint8_t variant = 0;  // selects the second form of some functions
    std::u16string name;       // function, operator or keyword name
    std::int32_t number = 0;   // carried for the host
    std::u16string text;       // literal or verbatim text
    std::int32_t kind = siList;
    std::int32_t infix = 0;    // operator written between its operands
    std::u16string openQuote;
    std::u16string closeQuote;
    std::int32_t columnFlag = 0;  // set by name resolution
    zv::OwnedList<SelectItem> children;
};

// A column reference: the names as written in the source statement and the
// destination names that name resolution fills in.
class ZV_EXPORT SelectItemField : public SelectItem {
public:
    SelectItemField();
    SelectItemField(std::u16string sourceTable, std::u16string sourceColumn);
    SelectItemField(const SelectItemField& other);
    SelectItemField& operator=(const SelectItemField& other);
    ~SelectItemField() override;

    SelectItem* Clone() const override;
    std::u16string Build() override;

    std::u16string GetSourceTable() const;
    void SetSourceTable(std::u16string name);
    std::u16string GetSourceColumn() const;
    void SetSourceColumn(std::u16string name);
    std::u16string GetTableName() const;
    void SetTableName(std::u16string name);
    std::u16string GetColumnName() const;
    void SetColumnName(std::u16string name);
    std::u16string GetTableAlias() const;
    void SetTableAlias(std::u16string name);
    std::u16string GetColumnAlias() const;
    void SetColumnAlias(std::u16string name);
    std::u16string GetAsName() const;
    void SetAsName(std::u16string name);
    std::u16string GetOwner() const;
    void SetOwner(std::u16string owner);

protected:
    std::u16string m_strSourceTable;
    std::u16string m_strSourceColumn;
    std::u16string m_strTableName;
    std::u16string m_strColumnName;
    std::u16string m_strTableAlias;
    std::u16string m_strColumnAlias;
    std::u16string m_strAsName;
    std::u16string m_strOwner;
};

// A nested SELECT; owns its statement.
class ZV_EXPORT SelectItemSubQuery : public SelectItem {
public:
    SelectItemSubQuery();
    // Takes over the statement.
    explicit SelectItemSubQuery(CZVQueryInfo* query);
    SelectItemSubQuery(const SelectItemSubQuery& other);
    SelectItemSubQuery& operator=(const SelectItemSubQuery& other);
    ~SelectItemSubQuery() override;

    SelectItem* Clone() const override;

    CZVQueryInfo* GetQuery() const;
    // Deletes the current statement and takes over the new one.
    void SetQuery(CZVQueryInfo* query);

protected:
    CZVQueryInfo* m_pQuery = nullptr;  // owned
};

// A UNION part; owns its statement.
class ZV_EXPORT SelectItemUnion : public SelectItem {
public:
    SelectItemUnion();
    // Takes over the statement.
    explicit SelectItemUnion(CZVQueryInfo* query);
    SelectItemUnion(const SelectItemUnion& other);
    SelectItemUnion& operator=(const SelectItemUnion& other);
    ~SelectItemUnion() override;

    SelectItem* Clone() const override;

    CZVQueryInfo* GetQuery() const;
    // Deletes the current statement and takes over the new one.
    void SetQuery(CZVQueryInfo* query);

protected:
    CZVQueryInfo* m_pQuery = nullptr;  // owned
};
