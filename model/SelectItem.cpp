#include "model/SelectItem.h"

#include "frame/ZVString.h"
#include "model/CZVQueryInfo.h"

// ---- CFieldObject ----

CFieldObject::CFieldObject() = default;
CFieldObject::CFieldObject(std::u16string tableName, std::u16string columnName)
    : table(std::move(tableName)), column(std::move(columnName)) {}
CFieldObject::CFieldObject(const CFieldObject& other) = default;
CFieldObject& CFieldObject::operator=(const CFieldObject& other) = default;
CFieldObject::~CFieldObject() = default;

// ---- SelectItem ----

SelectItem::SelectItem() = default;
SelectItem::SelectItem(SelectItemKind itemKind) : kind(itemKind) {}

SelectItem::SelectItem(const SelectItem& other)
    : variant(other.variant),
      name(other.name),
      number(other.number),
      text(other.text),
      kind(other.kind),
      infix(other.infix),
      openQuote(other.openQuote),
      closeQuote(other.closeQuote),
      columnFlag(other.columnFlag) {
    for (SelectItem* child : other.children) children.push_back(child->Clone());
}

SelectItem& SelectItem::operator=(const SelectItem& other) {
    if (this == &other) return *this;
    zv::OwnedList<SelectItem> copy;
    for (SelectItem* child : other.children) copy.push_back(child->Clone());
    variant = other.variant;
    name = other.name;
    number = other.number;
    text = other.text;
    kind = other.kind;
    infix = other.infix;
    openQuote = other.openQuote;
    closeQuote = other.closeQuote;
    columnFlag = other.columnFlag;
    children = std::move(copy);
    return *this;
}

SelectItem::~SelectItem() = default;

SelectItem* SelectItem::Clone() const { return new SelectItem(*this); }

std::u16string SelectItem::Build() { return text; }

std::u16string SelectItem::BuildFunction() {
    if (infix) {
        std::u16string first = children.empty() ? std::u16string() : children.front()->Build();
        std::u16string last = children.empty() ? std::u16string() : children.back()->Build();
        return zv::Format(u"%s %s %s", first, name, last);
    }
    std::u16string args;
    bool firstArg = true;
    for (SelectItem* child : children) {
        if (!firstArg) args += u",";
        args += child->Build();
        firstArg = false;
    }
    return zv::Format(u"%s(%s)", name, args);
}

void SelectItem::SetOpenQuote(std::u16string quote) { openQuote = std::move(quote); }
void SelectItem::SetCloseQuote(std::u16string quote) { closeQuote = std::move(quote); }
void SelectItem::AddChild(SelectItem* child) { children.push_back(child); }

// ---- SelectItemField ----

SelectItemField::SelectItemField() : SelectItem(siField), m_strAsName(u"") {}

SelectItemField::SelectItemField(std::u16string sourceTable, std::u16string sourceColumn)
    : SelectItem(siField), m_strSourceTable(std::move(sourceTable)), m_strSourceColumn(std::move(sourceColumn)) {}

SelectItemField::SelectItemField(const SelectItemField& other) = default;

SelectItemField& SelectItemField::operator=(const SelectItemField& other) {
    if (this == &other) return *this;
    // other may lie in this item's subtree, which the base assignment
    // replaces: take the copy first.
    SelectItemField copy(other);
    SelectItem::operator=(copy);
    m_strSourceTable = std::move(copy.m_strSourceTable);
    m_strSourceColumn = std::move(copy.m_strSourceColumn);
    m_strTableName = std::move(copy.m_strTableName);
    m_strColumnName = std::move(copy.m_strColumnName);
    m_strTableAlias = std::move(copy.m_strTableAlias);
    m_strColumnAlias = std::move(copy.m_strColumnAlias);
    m_strAsName = std::move(copy.m_strAsName);
    m_strOwner = std::move(copy.m_strOwner);
    return *this;
}
SelectItemField::~SelectItemField() = default;

SelectItem* SelectItemField::Clone() const {
    auto* copy = new SelectItemField(*this);
    if (copy->kind != siAlias) copy->kind = siField;
    return copy;
}

std::u16string SelectItemField::Build() {
    bool firstIsStar = !children.empty() && children.front()->text == u"*";
    if (m_strTableName.empty() && m_strColumnName.empty()) return firstIsStar ? u"*" : u"";
    if (m_strColumnName.empty()) {
        if (children.empty()) return openQuote + m_strTableName + closeQuote;
        if (firstIsStar) return openQuote + m_strTableName + closeQuote + u".*";
        return std::u16string();
    }
    if (m_strTableName.empty()) return openQuote + m_strColumnName + closeQuote;
    return zv::Format(u"%s%s%s.%s%s%s", openQuote, m_strTableName, closeQuote, openQuote, m_strColumnName,
                      closeQuote);
}

std::u16string SelectItemField::GetSourceTable() const { return m_strSourceTable; }
void SelectItemField::SetSourceTable(std::u16string name) { m_strSourceTable = std::move(name); }
std::u16string SelectItemField::GetSourceColumn() const { return m_strSourceColumn; }
void SelectItemField::SetSourceColumn(std::u16string name) { m_strSourceColumn = std::move(name); }
std::u16string SelectItemField::GetTableName() const { return m_strTableName; }
void SelectItemField::SetTableName(std::u16string name) { m_strTableName = std::move(name); }
std::u16string SelectItemField::GetColumnName() const { return m_strColumnName; }
void SelectItemField::SetColumnName(std::u16string name) { m_strColumnName = std::move(name); }
std::u16string SelectItemField::GetTableAlias() const { return m_strTableAlias; }
void SelectItemField::SetTableAlias(std::u16string name) { m_strTableAlias = std::move(name); }
std::u16string SelectItemField::GetColumnAlias() const { return m_strColumnAlias; }
void SelectItemField::SetColumnAlias(std::u16string name) { m_strColumnAlias = std::move(name); }
std::u16string SelectItemField::GetAsName() const { return m_strAsName; }
void SelectItemField::SetAsName(std::u16string name) { m_strAsName = std::move(name); }
std::u16string SelectItemField::GetOwner() const { return m_strOwner; }
void SelectItemField::SetOwner(std::u16string owner) { m_strOwner = std::move(owner); }

// ---- statements held by items ----

namespace {

CZVQueryInfo* CloneQuery(const CZVQueryInfo* query) {
    if (!query) return nullptr;
    CZVObjectInfo* copy = query->Clone(0);
    auto* view = dynamic_cast<CZVQueryInfo*>(copy);
    if (!view) delete copy;
    return view;
}

}  // namespace

SelectItemSubQuery::SelectItemSubQuery() : SelectItem(siSubQuery) {}
SelectItemSubQuery::SelectItemSubQuery(CZVQueryInfo* query) : SelectItem(siSubQuery), m_pQuery(query) {}
SelectItemSubQuery::SelectItemSubQuery(const SelectItemSubQuery& other)
    : SelectItem(other), m_pQuery(CloneQuery(other.m_pQuery)) {}

SelectItemSubQuery& SelectItemSubQuery::operator=(const SelectItemSubQuery& other) {
    if (this == &other) return *this;
    // other may lie in this item's subtree or statement, which are
    // replaced here: take the copy first.
    SelectItemSubQuery copy(other);
    SelectItem::operator=(copy);
    SetQuery(copy.m_pQuery);
    copy.m_pQuery = nullptr;
    return *this;
}

SelectItemSubQuery::~SelectItemSubQuery() { delete m_pQuery; }
SelectItem* SelectItemSubQuery::Clone() const { return new SelectItemSubQuery(*this); }
CZVQueryInfo* SelectItemSubQuery::GetQuery() const { return m_pQuery; }

void SelectItemSubQuery::SetQuery(CZVQueryInfo* query) {
    if (query == m_pQuery) return;
    delete m_pQuery;
    m_pQuery = query;
}

SelectItemUnion::SelectItemUnion() : SelectItem(siUnion) {}
SelectItemUnion::SelectItemUnion(CZVQueryInfo* query) : SelectItem(siUnion), m_pQuery(query) {}
SelectItemUnion::SelectItemUnion(const SelectItemUnion& other)
    : SelectItem(other), m_pQuery(CloneQuery(other.m_pQuery)) {}

SelectItemUnion& SelectItemUnion::operator=(const SelectItemUnion& other) {
    if (this == &other) return *this;
    // other may lie in this item's subtree or statement, which are
    // replaced here: take the copy first.
    SelectItemUnion copy(other);
    SelectItem::operator=(copy);
    SetQuery(copy.m_pQuery);
    copy.m_pQuery = nullptr;
    return *this;
}

SelectItemUnion::~SelectItemUnion() { delete m_pQuery; }
SelectItem* SelectItemUnion::Clone() const { return new SelectItemUnion(*this); }
CZVQueryInfo* SelectItemUnion::GetQuery() const { return m_pQuery; }

void SelectItemUnion::SetQuery(CZVQueryInfo* query) {
    if (query == m_pQuery) return;
    delete m_pQuery;
    m_pQuery = query;
}
