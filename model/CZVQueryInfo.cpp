#include "model/CZVQueryInfo.h"

#include "frame/CZVSerializer.h"
#include "frame/ZVString.h"
#include "model/CZVDatabaseInfo.h"
#include "model/CZVTableInfo.h"

namespace {

CZVQueryInfo* AsView(CZVObjectInfo* object) { return dynamic_cast<CZVQueryInfo*>(object); }

CZVQueryInfo* CloneView(const CZVQueryInfo* view) {
    if (!view) return nullptr;
    CZVObjectInfo* copy = view->Clone(0);
    CZVQueryInfo* result = AsView(copy);
    if (!result) delete copy;
    return result;
}

const std::u16string kStar(1, u'*');

bool IsStar(const std::u16string& text) { return text == kStar; }

// The column references of an item tree, depth first.
void CollectFieldItems(const zv::OwnedList<SelectItem>& items, std::vector<SelectItemField*>& out) {
    for (SelectItem* item : items) {
        if (auto* field = dynamic_cast<SelectItemField*>(item)) out.push_back(field);
        CollectFieldItems(item->children, out);
    }
}

// Gives every nested statement of an item tree the database.
void SetItemsDatabase(zv::OwnedList<SelectItem>& items, CZVDatabaseInfo* database);

void SetItemDatabase(SelectItem* item, CZVDatabaseInfo* database) {
    if (!item) return;
    if (auto* sub = dynamic_cast<SelectItemSubQuery*>(item)) {
        if (sub->GetQuery()) sub->GetQuery()->SetDatabase(database);
    } else if (auto* part = dynamic_cast<SelectItemUnion*>(item)) {
        if (part->GetQuery()) part->GetQuery()->SetDatabase(database);
    }
    SetItemsDatabase(item->children, database);
}

void SetItemsDatabase(zv::OwnedList<SelectItem>& items, CZVDatabaseInfo* database) {
    for (SelectItem* item : items) SetItemDatabase(item, database);
}

}  // namespace

// ---- CZVQueryUnionInfo ----

CZVQueryUnionInfo::CZVQueryUnionInfo() = default;
CZVQueryUnionInfo::CZVQueryUnionInfo(CZVQueryInfo* unionView, int unionNumber)
    : view(unionView), number(unionNumber) {}
CZVQueryUnionInfo::CZVQueryUnionInfo(const CZVQueryUnionInfo& other)
    : view(CloneView(other.view)), number(other.number) {}

CZVQueryUnionInfo& CZVQueryUnionInfo::operator=(const CZVQueryUnionInfo& other) {
    if (this == &other) return *this;
    CZVQueryInfo* copy = CloneView(other.view);
    delete view;
    view = copy;
    number = other.number;
    text.clear();
    return *this;
}

CZVQueryUnionInfo::~CZVQueryUnionInfo() { delete view; }

// ---- CZVQueryInfo: life cycle ----

CZVQueryInfo::CZVQueryInfo() = default;

CZVQueryInfo::CZVQueryInfo(const CZVQueryInfo& source, int /*flag*/) : CZVSourceInfo(source) { CopyFrom(source); }

CZVQueryInfo& CZVQueryInfo::operator=(const CZVQueryInfo& source) {
    if (this == &source) return *this;
    // source may be one of this view's nested statements, which are
    // deleted here: take the copy first.
    CZVQueryInfo copy(source);
    DeleteStatement();
    CZVSourceInfo::operator=(copy);
    CopyFrom(copy);
    return *this;
}

CZVQueryInfo::~CZVQueryInfo() { DeleteStatement(); }

void CZVQueryInfo::CopyFrom(const CZVQueryInfo& source) {
    m_nViewWord = source.m_nViewWord;
    for (const auto& [key, column] : source.ownColumns) {
        if (!column) continue;
        CZVObjectInfo* copy = column->Clone(0);
        auto* field = dynamic_cast<CZVFieldInfo*>(copy);
        if (!field) {
            delete copy;
            continue;
        }
        ownColumns[key].reset(field);
    }
    sources = source.sources;
    for (const auto& [key, column] : source.outputColumns)
        if (column) outputColumns[key] = std::make_unique<CFieldObject>(*column);
    for (CZVQueryInfo* view : source.subViews) subViews.push_back(CloneView(view));
    for (SelectItem* item : source.selectList) selectList.push_back(item->Clone());
    for (SelectItem* item : source.fromList) fromList.push_back(item->Clone());
    for (SelectItem* item : source.orderByList) orderByList.push_back(item->Clone());
    for (SelectItem* item : source.groupByList) groupByList.push_back(item->Clone());
    for (SelectItem* item : source.unionList) unionList.push_back(item->Clone());
    for (SelectItem* item : source.havingList) havingList.push_back(item->Clone());
    if (source.m_pWhereItem) {
        // The where item is copied as a plain item with its children cloned.
        m_pWhereItem = new SelectItem(*source.m_pWhereItem);
    }
    for (CZVQueryUnionInfo* member : source.unionMembers) unionMembers.push_back(new CZVQueryUnionInfo(*member));
    m_pDatabase = source.m_pDatabase;
    m_strSQL = source.m_strSQL;
    m_nTop = source.m_nTop;
    m_nTopOption = source.m_nTopOption;
    m_nTopMode = source.m_nTopMode;
    m_nTopCount = source.m_nTopCount;
    m_nDistinct = source.m_nDistinct;
    m_nTopUnit = source.m_nTopUnit;
    m_nSpareValue = 0;
}

void CZVQueryInfo::DeleteStatement() {
    selectList.Clear();
    fromList.Clear();
    orderByList.Clear();
    groupByList.Clear();
    unionList.Clear();
    havingList.Clear();
    delete m_pWhereItem;
    m_pWhereItem = nullptr;
    subViews.Clear();
    outputColumns.clear();
    ownColumns.clear();
    unionMembers.Clear();
}

CZVObjectInfo* CZVQueryInfo::Clone(int flag) const { return new CZVQueryInfo(*this, flag); }

bool CZVQueryInfo::operator==(CZVObjectInfo& /*other*/) { return true; }
bool CZVQueryInfo::operator!=(CZVObjectInfo& other) { return !(*this == other); }

// ---- plain operations ----

CZVFieldInfo* CZVQueryInfo::GetFieldByID(std::u16string /*id*/) { return nullptr; }
CZVFieldInfo* CZVQueryInfo::GetFieldByName(std::u16string /*name*/) { return nullptr; }
ZVTypeErrors CZVQueryInfo::GetCorrectAll(int /*allSelected*/) { return GetCorrect(); }
std::u16string CZVQueryInfo::BuildQuerySQL() { return std::u16string(); }
std::u16string CZVQueryInfo::GetEmptyText() { return std::u16string(); }
void CZVQueryInfo::Serialize(CZVSerializer* store, int /*flag*/) { CZVSourceInfo::Serialize(store); }

void CZVQueryInfo::UnSerialize(CZVSerializer* store, CZVClassFactory* factory) {
    CZVSourceInfo::UnSerialize(store, factory);
}

void CZVQueryInfo::Configure(CZVQueryInfo* source) { ConfigureFrom(source); }

void CZVQueryInfo::SetDatabase(CZVDatabaseInfo* database) {
    m_pDatabase = database;
    // Nested statements look their names up in the same database; they must
    // not keep pointing at the database of a description they were copied from.
    for (CZVQueryInfo* view : subViews) view->SetDatabase(database);
    for (CZVQueryUnionInfo* member : unionMembers)
        if (member->view) member->view->SetDatabase(database);
    SetItemsDatabase(selectList, database);
    SetItemsDatabase(fromList, database);
    SetItemsDatabase(orderByList, database);
    SetItemsDatabase(groupByList, database);
    SetItemsDatabase(unionList, database);
    SetItemsDatabase(havingList, database);
    SetItemDatabase(m_pWhereItem, database);
}

CZVDatabaseInfo* CZVQueryInfo::GetDatabase() const { return m_pDatabase; }

std::u16string CZVQueryInfo::GetSQL() const { return m_strSQL; }

void CZVQueryInfo::SetSQL(std::u16string text) {
    text = zv::ReplaceAll(std::move(text), u"\r\n", u" ");
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t' || text[end - 1] == u'\r' ||
                       text[end - 1] == u'\n' || text[end - 1] == u'\v' || text[end - 1] == u'\f'))
        --end;
    text.resize(end);
    m_strSQL = std::move(text);
}

void CZVQueryInfo::SetTop(int mode, int count) {
    m_nTop = 1;
    m_nTopMode = mode;
    m_nTopCount = count;
}

void CZVQueryInfo::GetTop(int& mode, int& count) const {
    mode = m_nTopMode;
    count = m_nTopCount;
}

int CZVQueryInfo::IsTop() const { return m_nTop; }
int CZVQueryInfo::GetTopOption() const { return m_nTopOption; }
void CZVQueryInfo::SetTopOption(int option) { m_nTopOption = option; }
int CZVQueryInfo::GetDistinct() const { return m_nDistinct; }
void CZVQueryInfo::SetDistinct(int mode) { m_nDistinct = mode; }
int CZVQueryInfo::GetTopUnit() const { return m_nTopUnit; }
void CZVQueryInfo::SetTopUnit(int unit) { m_nTopUnit = unit; }
int CZVQueryInfo::GetSpareValue() const { return m_nSpareValue; }
void CZVQueryInfo::SetSpareValue(int value) { m_nSpareValue = value; }
short CZVQueryInfo::GetViewWord() const { return m_nViewWord; }
void CZVQueryInfo::SetViewWord(short value) { m_nViewWord = value; }
SelectItem* CZVQueryInfo::GetWhereItem() const { return m_pWhereItem; }

void CZVQueryInfo::SetWhereItem(SelectItem* item) {
    if (item == m_pWhereItem) return;
    delete m_pWhereItem;
    m_pWhereItem = item;
}

// ---- source lookup ----

CZVSourceInfo* CZVQueryInfo::FindSourceByID(std::u16string id) {
    if (!m_pDatabase) return nullptr;
    if (CZVTableInfo* table = m_pDatabase->GetTableByID(id)) return table;
    return m_pDatabase->GetQueryByID(id);
}

CZVSourceInfo* CZVQueryInfo::FindSourceBySrcName(std::u16string name) {
    if (!m_pDatabase) return nullptr;
    if (CZVTableInfo* table = m_pDatabase->GetTableBySrcName(name)) return table;
    return m_pDatabase->GetQueryBySrcName(name);
}

std::vector<CZVQueryInfo*> CZVQueryInfo::SourceViews() {
    std::vector<CZVQueryInfo*> views;
    for (const auto& entry : sources)
        if (CZVQueryInfo* view = AsView(FindSourceByID(entry.second))) views.push_back(view);
    return views;
}

// ---- guard against views that refer to themselves ----

CZVQueryInfo::ActiveGuard::ActiveGuard(CZVQueryInfo* view, int kind) : m_view(view), m_kind(kind) {
    m_entered = (m_view->m_nActive & kind) == 0;
    if (m_entered)
        m_view->m_nActive |= kind;
    else
        m_view->ReportCycle();
}

CZVQueryInfo::ActiveGuard::~ActiveGuard() {
    if (m_entered) m_view->m_nActive &= ~m_kind;
}

void CZVQueryInfo::ReportCycle() {
    m_nCycle = 1;
    SetCorrect(teNotSelected);
}

// ---- column resolution ----

CZVFieldInfo* CZVQueryInfo::ResolveColumn(const std::u16string& table, const std::u16string& column) {
    ActiveGuard guard(this, akResolveColumn);
    if (!guard.Entered()) return nullptr;

    if (table.empty()) {
        for (const auto& entry : sources) {
            CZVSourceInfo* source = FindSourceByID(entry.second);
            if (!source) {
                SetCorrect(teNotSelected);
                return nullptr;
            }
            if (CZVFieldInfo* field = source->GetFieldBySrcName(column)) return field;
        }
        return nullptr;
    }

    CZVSourceInfo* source = FindSourceBySrcName(table);
    if (!source) {
        SetCorrect(teNotSelected);
        return nullptr;
    }
    CZVQueryInfo* view = AsView(source);
    if (!view || source->GetWorkFlag1() == 0) return source->GetFieldBySrcName(column);

    CZVFieldInfo* last = nullptr;
    for (const auto& entry : view->outputColumns) {
        const CFieldObject* output = entry.second.get();
        if (!output) continue;
        CZVFieldInfo* found = nullptr;
        if (IsStar(output->column))
            found = FindColumnInSources(column);
        else if (zv::EqualsNoCase(output->column, column))
            found = view->ResolveColumn(output->table, output->column);
        else
            continue;
        if (!found) continue;
        if (zv::EqualsNoCase(found->GetSrcName(), column)) return found;
        last = found;
    }
    return last;
}

CZVFieldInfo* CZVQueryInfo::FindColumnInSources(const std::u16string& name) {
    for (const auto& entry : sources) {
        CZVSourceInfo* source = FindSourceByID(entry.second);
        if (!source) continue;
        if (CZVFieldInfo* field = source->GetFieldBySrcName(name)) return field;
    }
    return nullptr;
}

CZVFieldInfo* CZVQueryInfo::GetFieldBySrcName(std::u16string name) {
    ActiveGuard guard(this, akFieldLookup);
    if (!guard.Entered()) return nullptr;

    for (const auto& entry : outputColumns) {
        const CFieldObject* output = entry.second.get();
        if (!output) continue;
        if (IsStar(output->column))
            if (CZVFieldInfo* field = FindColumnInSources(name)) return field;
        CZVFieldInfo* field = ResolveColumn(output->table, output->column);
        if (field && zv::EqualsNoCase(field->GetSrcName(), name)) return field;
    }
    for (const auto& entry : ownColumns) {
        CZVFieldInfo* field = entry.second.get();
        if (field && zv::EqualsNoCase(field->GetSrcName(), name)) {
            SetWorkFlag1(1);
            return field;
        }
    }
    return nullptr;
}

bool CZVQueryInfo::FindOwnColumn(const std::u16string& first, const std::u16string& second, CZVQueryInfo** found) {
    ActiveGuard guard(this, akOwnColumn);
    if (!guard.Entered()) return false;

    for (const std::u16string* name : {&second, &first}) {
        if (name->empty()) continue;
        if (ownColumns.count(zv::ToLower(*name))) {
            if (found) *found = this;
            return true;
        }
    }
    for (CZVQueryInfo* view : SourceViews())
        if (view->FindOwnColumn(first, second, found)) return true;
    return false;
}

// ---- validation ----

ZVTypeErrors CZVQueryInfo::GetCorrect() {
    ActiveGuard guard(this, akCorrect);
    if (!guard.Entered()) return teNotSelected;
    m_nCycle = 0;

    auto goesOn = [](ZVTypeErrors r) { return r == teNone || static_cast<int>(r) > 100; };
    ZVTypeErrors result = teNone;

    if (GetSelected() == 0) SetWorkFlag1(0);

    // The output columns.
    for (const auto& entry : outputColumns) {
        const CFieldObject* output = entry.second.get();
        if (!output) continue;
        if (IsStar(output->column)) {
            result = teNone;
            break;
        }
        if (output->table.empty() &&
            (zv::EqualsNoCase(output->column, u"No") || zv::EqualsNoCase(output->column, u"Yes")))
            continue;
        CZVFieldInfo* field = ResolveColumn(output->table, output->column);
        if (!field) {
            if (!output->column.empty() && !FindOwnColumn(output->table, output->column, nullptr)) {
                result = teNotSelected;
                break;
            }
        } else if (!field->GetSelected()) {
            result = teNotSelected;
            break;
        }
    }

    // The tables and views the statement reads.
    if (goesOn(result)) {
        for (const auto& entry : sources) {
            if (IsStar(entry.first)) return m_nCycle ? teNotSelected : result;
            CZVSourceInfo* source = FindSourceByID(entry.second);
            if (!source || !source->GetSelected()) {
                if (!FindOwnColumn(entry.second, std::u16string(), nullptr)) {
                    result = teNotSelected;
                    break;
                }
            } else if (source->GetWorkFlag1() == 0) {
                result = source->GetCorrectAll(0);
            }
            if (!goesOn(result)) break;
        }
    }

    // The nested views.
    if (goesOn(result)) {
        for (CZVQueryInfo* view : subViews) {
            ZVTypeErrors sub = view->GetCorrect();
            if (sub != teNone) {
                result = sub;
                break;
            }
        }
    }

    // A view that reads itself, directly or through others, is not correct.
    if (m_nCycle && goesOn(result)) result = teNotSelected;
    if (result == teNone) SetWorkFlag1(1);
    return result;
}

// ---- name resolution ----

void CZVQueryInfo::PrepareForBuild() {
    if (!selectList.empty()) ResolveList(selectList);
    if (!fromList.empty()) ResolveList(fromList);
    if (!orderByList.empty()) ResolveList(orderByList);
    if (m_pWhereItem && !m_pWhereItem->children.empty()) ResolveList(m_pWhereItem->children);
    if (!groupByList.empty()) ResolveList(groupByList);
    if (!havingList.empty()) ResolveList(havingList);
    if (!unionList.empty()) ResolveList(unionList);
}

void CZVQueryInfo::ResolveList(zv::OwnedList<SelectItem>& items) {
    SetWorkFlag1(0);
    for (SelectItem* item : items) ResolveItem(item);
}

void CZVQueryInfo::ResolveItem(SelectItem* item) {
    if (!item) return;
    std::u16string schema = m_pDatabase ? m_pDatabase->GetSchemaName() : std::u16string();
    auto* field = dynamic_cast<SelectItemField*>(item);

    if (field && item->kind == siField) {
        std::u16string table = field->GetSourceTable();
        std::u16string column = field->GetSourceColumn();

        if (!table.empty() && !column.empty()) {
            if (IsStar(column)) {
                if (CZVSourceInfo* src = FindSourceBySrcName(table)) field->SetTableName(src->GetName());
                field->text = kStar;
                return;
            }
            if (ResolveThroughView(field, FindSourceBySrcName(table))) {
                field->SetOwner(schema);
                return;
            }
            CZVObjectInfo* src = FindSourceBySrcName(table);
            bool own = false;
            if (!src) {
                CZVQueryInfo* owner = nullptr;
                if (FindOwnColumn(table, std::u16string(), &owner) && owner) {
                    src = owner;
                    own = true;
                }
            }
            if (src) src->SetWorkFlag1(0);
            CZVObjectInfo* col = own ? ResolveColumn(std::u16string(), column) : ResolveColumn(table, column);
            if (!col) {
                CZVQueryInfo* owner = nullptr;
                if (FindOwnColumn(std::u16string(), column, &owner)) col = owner;
            }
            if (!col) {
                SetCorrect(teNotSelected);
                return;
            }
            if (col->GetWorkFlag2()) field->columnFlag = 1;
            field->SetColumnName(col->GetName());
            if (!src) return;
            field->SetTableName(src->GetName());
            field->SetOwner(schema);
            src->SetWorkFlag1(1);
        } else if (!table.empty()) {
            CZVSourceInfo* src = FindSourceBySrcName(table);
            if (!src) {
                SetCorrect(teNotSelected);
                return;
            }
            src->SetWorkFlag1(0);
            field->SetTableName(src->GetName());
            field->SetOwner(schema);
            src->SetWorkFlag1(1);
        } else if (!column.empty()) {
            CZVFieldInfo* col = ResolveColumn(std::u16string(), column);
            if (!IsStar(column) && !ColumnInFromList(field)) {
                for (CZVQueryInfo* view : SourceViews()) {
                    SelectItemField* answer = view->FindInSelectList(field, false);
                    if (!answer) continue;
                    field->SetTableName(view->GetSrcName());
                    field->SetColumnName(!answer->GetAsName().empty() ? answer->GetAsName()
                                                                      : answer->GetSourceColumn());
                    return;
                }
            }
            if (!col) {
                field->SetColumnName(column);
                field->SetTableName(!field->GetTableAlias().empty() ? field->GetTableAlias() : table);
            } else if (field->GetTableAlias().empty()) {
                field->SetSourceColumn(col->GetName());
                field->SetColumnName(col->GetName());
                field->SetTableName(table);
            } else {
                field->SetColumnName(column);
                field->SetTableName(field->GetTableAlias());
            }
        }
    } else if (field && item->kind == siAlias) {
        if (ResolveColumn(std::u16string(), field->GetColumnAlias()) && !item->children.empty() &&
            !field->GetTableAlias().empty())
            item->children.Clear();
    }

    if (!item->children.empty()) ResolveList(item->children);
}

bool CZVQueryInfo::ColumnInFromList(SelectItemField* item) {
    std::u16string table = item->GetSourceTable();
    std::u16string column = item->GetSourceColumn();
    std::vector<SelectItemField*> pending;
    CollectFieldItems(fromList, pending);
    for (SelectItemField* from : pending) {
        std::u16string name = from->GetSourceTable();
        if (name.empty()) continue;
        if (!table.empty() && !zv::EqualsNoCase(name, table)) continue;
        CZVSourceInfo* src = FindSourceBySrcName(name);
        if (!src || src == this) continue;
        if (CZVQueryInfo* view = AsView(src)) {
            if (view->FindInSelectList(item, false) || view->ownColumns.count(zv::ToLower(column))) return true;
        } else if (src->GetFieldBySrcName(column)) {
            return true;
        }
    }
    return false;
}

bool CZVQueryInfo::ResolveThroughView(SelectItemField* item, CZVSourceInfo* src) {
    if (ColumnInFromList(item)) return false;
    std::vector<CZVQueryInfo*> candidates;
    if (CZVQueryInfo* view = AsView(src))
        candidates.push_back(view);
    else
        candidates = SourceViews();
    for (CZVQueryInfo* view : candidates) {
        SelectItemField* answer = view->FindInSelectList(item, false);
        if (!answer) continue;
        item->SetTableName(view->GetSrcName());
        if (!answer->GetAsName().empty())
            item->SetColumnName(answer->GetAsName());
        else if (!answer->GetColumnName().empty())
            item->SetColumnName(answer->GetColumnName());
        else
            item->SetColumnName(answer->GetSourceColumn());
        return true;
    }
    return false;
}

SelectItemField* CZVQueryInfo::FindInSelectList(SelectItemField* wanted, bool tablesOnly) {
    if (!wanted) return nullptr;
    ActiveGuard guard(this, akSelectList);
    if (!guard.Entered()) return nullptr;
    return FindInItems(selectList, wanted, tablesOnly);
}

SelectItemField* CZVQueryInfo::FindInItems(zv::OwnedList<SelectItem>& items, SelectItemField* wanted,
                                            bool tablesOnly) {
    for (SelectItem* item : items) {
        auto* field = dynamic_cast<SelectItemField*>(item);
        if (field && item->kind == siField) {
            if (IsStar(field->GetSourceColumn())) {
                SelectItemField probe;
                probe.SetSourceColumn(wanted->GetSourceColumn());
                for (CZVQueryInfo* view : SourceViews())
                    if (SelectItemField* answer = view->FindInSelectList(&probe, tablesOnly)) return answer;
                continue;
            }
            bool match;
            if (tablesOnly)
                match = zv::EqualsNoCase(field->GetSourceTable(), wanted->GetSourceTable());
            else
                match = zv::EqualsNoCase(field->GetSourceColumn(), wanted->GetSourceColumn()) &&
                        (wanted->GetSourceTable().empty() ||
                         zv::EqualsNoCase(field->GetSourceTable(), wanted->GetSourceTable()));
            if (match) {
                ResolveItem(field);
                return field;
            }
            continue;
        }
        if ((item->kind == siFunction || item->kind == siSubQuery) && item->name != u"ALIAS") continue;
        if (!item->children.empty())
            if (SelectItemField* answer = FindInItems(item->children, wanted, tablesOnly)) return answer;
    }
    return nullptr;
}
