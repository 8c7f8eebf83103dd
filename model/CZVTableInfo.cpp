#include "model/CZVTableInfo.h"

#include <mutex>

#include "frame/CZVClassFactory.h"
#include "frame/CZVSerializer.h"
#include "frame/ZVString.h"
#include "model/CZVDatabaseInfo.h"
#include "model/ZVModelStore.h"

CZVTableInfo::CZVTableInfo() = default;

CZVTableInfo::CZVTableInfo(const CZVTableInfo& source, int selectedOnly) : CZVSourceInfo(source) {
    CopyOptionsFrom(source);
    CopyMembersFrom(source, selectedOnly);
}

CZVTableInfo& CZVTableInfo::operator=(const CZVTableInfo& source) {
    if (this == &source) return *this;
    Clear();
    CZVSourceInfo::operator=(source);
    CopyOptionsFrom(source);
    CopyMembersFrom(source, 0);
    return *this;
}

CZVTableInfo::~CZVTableInfo() { Clear(); }

void CZVTableInfo::CopyOptionsFrom(const CZVTableInfo& source) {
    m_nCopyStructure = source.m_nCopyStructure;
    m_nCopyIndexes = source.m_nCopyIndexes;
    m_nCopyForeignKeys = source.m_nCopyForeignKeys;
    m_nCopyData = source.m_nCopyData;
    m_nOverwriteTable = source.m_nOverwriteTable;
    m_nModifyFields = source.m_nModifyFields;
    m_nModifyIndexes = source.m_nModifyIndexes;
    m_nModifyForeignKeys = source.m_nModifyForeignKeys;
    m_nSyncInsert = source.m_nSyncInsert;
    m_nSyncUpdate = source.m_nSyncUpdate;
    m_nSyncDrop = source.m_nSyncDrop;
}

void CZVTableInfo::CopyMembersFrom(const CZVTableInfo& source, int selectedOnly) {
    for (CZVFieldInfo* field : source.fields) {
        if (selectedOnly && !field->GetSelected()) continue;
        auto* copy = dynamic_cast<CZVFieldInfo*>(field->Clone(0));
        if (!copy) continue;
        copy->SetTable(this);
        fields.push_back(copy);
    }
    for (CZVIndexInfo* index : source.indexes) {
        if (selectedOnly && !index->GetSelected()) continue;
        auto* copy = dynamic_cast<CZVIndexInfo*>(index->Clone(0));
        if (!copy) continue;
        copy->SetTable(this);
        indexes.push_back(copy);
    }
    for (CZVForeignKeyInfo* key : source.foreignKeys) {
        if (selectedOnly && !key->GetSelected()) continue;
        auto* copy = dynamic_cast<CZVForeignKeyInfo*>(key->Clone(0));
        if (!copy) continue;
        copy->SetTable(this);
        foreignKeys.push_back(copy);
    }
    ResetUniqueIndex();
    SetFilter(source.GetFilter());
}

int CZVTableInfo::DatabaseOverwrites() const { return m_pDatabase && m_pDatabase->GetOverwriteDatabase() ? 1 : 0; }

void CZVTableInfo::NotifyDatabase() {
    if (m_pDatabase) m_pDatabase->UpdateSelection();
}

// ---- selection ----

void CZVTableInfo::SetSelected(int selected) {
    if (selected == m_nSelected) return;
    {
        UpdateGuard guard(this);
        m_nSelected = selected;
        SetCopyStructure(selected);
        SetCopyData(selected);
    }
    NotifyDatabase();
}

void CZVTableInfo::UpdateSelection(int /*flag*/) {
    if (m_nUpdateDepth != 0) return;
    bool anyColumn = false, anyIndex = false, anyKey = false;
    for (CZVFieldInfo* field : fields)
        if (field->GetSelected()) { anyColumn = true; break; }
    for (CZVIndexInfo* index : indexes)
        if (index->GetSelected()) { anyIndex = true; break; }
    for (CZVForeignKeyInfo* key : foreignKeys)
        if (key->GetSelected()) { anyKey = true; break; }

    m_nSelected = (anyColumn || anyIndex || anyKey) ? 1 : 0;
    if (m_nSelected == 0) {
        m_nCopyStructure = 0;
        m_nCopyData = 0;
    } else if (m_nCopyStructure == 0 && m_nCopyData == 0) {
        m_nCopyStructure = 1;
        m_nCopyData = 1;
    }
    if (!anyColumn) {
        m_nCopyData = 0;
        m_nModifyFields = 0;
    }
    m_nCopyIndexes = anyIndex ? 1 : 0;
    m_nCopyForeignKeys = anyKey ? 1 : 0;
    if (!anyIndex) m_nModifyIndexes = 0;
    if (!anyKey) m_nModifyForeignKeys = 0;
    NotifyDatabase();
}

// ---- options ----

int CZVTableInfo::GetCopyStructure() const { return m_nCopyStructure; }
int CZVTableInfo::GetCopyIndexes() const { return indexes.empty() ? 0 : m_nCopyIndexes; }
int CZVTableInfo::GetCopyForeignKeys() const { return foreignKeys.empty() ? 0 : m_nCopyForeignKeys; }
int CZVTableInfo::GetCopyData() const { return m_nCopyData; }
int CZVTableInfo::GetSyncInsert() const { return m_nSyncInsert; }
int CZVTableInfo::GetSyncUpdate() const { return m_nSyncUpdate; }
int CZVTableInfo::GetSyncDrop() const { return m_nSyncDrop; }
int CZVTableInfo::GetOverwriteTable() const { return m_nOverwriteTable; }
int CZVTableInfo::GetModifyFields() const { return m_nModifyFields; }
int CZVTableInfo::GetModifyIndexes() const { return m_nModifyIndexes; }
int CZVTableInfo::GetModifyForeignKeys() const { return m_nModifyForeignKeys; }
CZVDatabaseInfo* CZVTableInfo::GetDatabase() const { return m_pDatabase; }

void CZVTableInfo::SetCopyStructure(int flag) {
    if (flag == m_nCopyStructure) return;
    {
        UpdateGuard guard(this);
        m_nCopyStructure = flag;
        m_nSelected = (flag || m_nCopyData) ? 1 : 0;
        if (m_nCopyData == 0)
            for (CZVFieldInfo* field : fields) field->SetSelected(flag);
        SetCopyIndexes(flag);
        SetCopyForeignKeys(flag);
        if (flag == 0) {
            if (m_nCopyData && DatabaseOverwrites()) SetCopyData(0);
            m_nOverwriteTable = 0;
            m_nModifyFields = 0;
        } else if (DatabaseOverwrites()) {
            SetOverwriteTable(1);
        }
    }
    NotifyDatabase();
}

void CZVTableInfo::SetCopyData(int flag) {
    if (flag == m_nCopyData) return;
    {
        UpdateGuard guard(this);
        m_nCopyData = flag;
        m_nSelected = (flag || m_nCopyStructure) ? 1 : 0;
        if (m_nCopyStructure == 0)
            for (CZVFieldInfo* field : fields) field->SetSelected(flag);
        if (flag == 0) {
            m_nSyncInsert = 0;
            m_nSyncUpdate = 0;
            m_nSyncDrop = 0;
        } else if (m_nCopyStructure == 0 && DatabaseOverwrites()) {
            SetCopyStructure(1);
        }
    }
    NotifyDatabase();
}

void CZVTableInfo::SetCopyIndexes(int flag) {
    if (flag == m_nCopyIndexes) return;
    if (flag && m_nCopyStructure == 0) return;
    UpdateGuard guard(this);
    m_nCopyIndexes = flag;
    for (CZVIndexInfo* index : indexes) index->SetSelected(flag);
    if (flag == 0) m_nModifyIndexes = 0;
}

void CZVTableInfo::SetCopyForeignKeys(int flag) {
    if (flag == m_nCopyForeignKeys) return;
    if (flag && m_nCopyStructure == 0) return;
    UpdateGuard guard(this);
    m_nCopyForeignKeys = flag;
    for (CZVForeignKeyInfo* key : foreignKeys) key->SetSelected(flag);
    if (flag == 0) m_nModifyForeignKeys = 0;
}

void CZVTableInfo::SetSyncInsert(int flag) { m_nSyncInsert = flag; }
void CZVTableInfo::SetSyncUpdate(int flag) { m_nSyncUpdate = flag; }
void CZVTableInfo::SetSyncDrop(int flag) { m_nSyncDrop = flag; }

void CZVTableInfo::SetOverwriteTable(int flag) {
    if (flag == m_nOverwriteTable) return;
    if (flag == 0 && DatabaseOverwrites()) return;
    if (flag && m_nCopyStructure == 0) return;
    m_nOverwriteTable = flag;
    if (flag) {
        m_nModifyFields = 0;
        m_nModifyIndexes = 0;
        m_nModifyForeignKeys = 0;
        m_nSyncInsert = 0;
        m_nSyncUpdate = 0;
        m_nSyncDrop = 0;
    }
}

void CZVTableInfo::SetModifyFields(int flag) {
    if (flag && (m_nCopyStructure == 0 || m_nOverwriteTable)) return;
    m_nModifyFields = flag;
}

void CZVTableInfo::SetModifyIndexes(int flag) {
    if (flag && (m_nCopyIndexes == 0 || m_nOverwriteTable)) return;
    m_nModifyIndexes = flag;
}

void CZVTableInfo::SetModifyForeignKeys(int flag) {
    if (flag && (m_nCopyForeignKeys == 0 || m_nOverwriteTable)) return;
    m_nModifyForeignKeys = flag;
}

void CZVTableInfo::SetDatabase(CZVDatabaseInfo* database) { m_pDatabase = database; }

// ---- lookups ----

CZVFieldInfo* CZVTableInfo::GetFieldByID(std::u16string id) {
    for (CZVFieldInfo* field : fields)
        if (zv::EqualsNoCase(field->GetID(), id)) return field;
    return nullptr;
}

CZVFieldInfo* CZVTableInfo::GetFieldByName(std::u16string name) {
    for (CZVFieldInfo* field : fields)
        if (zv::EqualsNoCase(field->GetName(), name)) return field;
    return nullptr;
}

CZVFieldInfo* CZVTableInfo::GetFieldBySrcName(std::u16string name) {
    for (CZVFieldInfo* field : fields)
        if (zv::EqualsNoCase(field->GetSrcName(), name)) return field;
    return nullptr;
}

CZVIndexInfo* CZVTableInfo::GetIndexByID(std::u16string id) {
    for (CZVIndexInfo* index : indexes)
        if (zv::EqualsNoCase(index->GetID(), id)) return index;
    return nullptr;
}

CZVIndexInfo* CZVTableInfo::GetIndexByName(std::u16string name) {
    for (CZVIndexInfo* index : indexes)
        if (zv::EqualsNoCase(index->GetName(), name)) return index;
    return nullptr;
}

CZVIndexInfo* CZVTableInfo::GetIndexBySrcName(std::u16string name) {
    for (CZVIndexInfo* index : indexes)
        if (zv::EqualsNoCase(index->GetSrcName(), name)) return index;
    return nullptr;
}

CZVForeignKeyInfo* CZVTableInfo::GetForeignKeyByID(std::u16string id) {
    for (CZVForeignKeyInfo* key : foreignKeys)
        if (key->GetID() == id) return key;
    return nullptr;
}

CZVForeignKeyInfo* CZVTableInfo::GetForeignKeyByName(std::u16string name) {
    for (CZVForeignKeyInfo* key : foreignKeys)
        if (zv::EqualsNoCase(key->GetName(), name)) return key;
    return nullptr;
}

CZVForeignKeyInfo* CZVTableInfo::GetForeignKeyBySrcName(std::u16string name) {
    for (CZVForeignKeyInfo* key : foreignKeys)
        if (zv::EqualsNoCase(key->GetSrcName(), name)) return key;
    return nullptr;
}

CZVIndexInfo* CZVTableInfo::GetPrimaryKeyIndex() const {
    for (CZVIndexInfo* index : indexes)
        if (index->GetPrimaryKey()) return index;
    return nullptr;
}

CZVIndexInfo* CZVTableInfo::GetRowKeyIndex() const {
    if (CZVIndexInfo* key = GetPrimaryKeyIndex()) return key;
    for (CZVIndexInfo* index : indexes)
        if (index->GetUnique()) return index;
    return nullptr;
}

CZVIndexInfo* CZVTableInfo::GetUniqueIndex() {
    // An index removed from the list behind the table's back must not be
    // handed out: search again when the cached one is no longer listed.
    if (!m_nUniqueIndexDirty && m_pUniqueIndex && !indexes.Contains(m_pUniqueIndex)) m_nUniqueIndexDirty = 1;
    if (m_nUniqueIndexDirty) {
        m_pUniqueIndex = nullptr;
        for (CZVIndexInfo* index : indexes)
            if (index->GetUnique()) {
                m_pUniqueIndex = index;
                break;
            }
        m_nUniqueIndexDirty = 0;
    }
    return m_pUniqueIndex;
}

void CZVTableInfo::ResetUniqueIndex() {
    m_pUniqueIndex = nullptr;
    m_nUniqueIndexDirty = 1;
}

void CZVTableInfo::BindMembers() {
    for (CZVIndexInfo* index : indexes) index->BindColumns();
    for (CZVForeignKeyInfo* key : foreignKeys) key->BindColumns();
}

// ---- validation ----

ZVTypeErrors CZVTableInfo::GetCorrectAll(int allSelected) {
    ZVTypeErrors result = GetCorrect();
    if (result != teNone) return result;
    for (CZVFieldInfo* field : fields) {
        result = field->GetCorrect();
        if (result != teNone) return result;
        if (allSelected && !field->GetSelected()) return teNotSelected;
    }
    for (CZVIndexInfo* index : indexes) {
        result = index->GetCorrect();
        if (result != teNone) return result;
    }
    for (CZVForeignKeyInfo* key : foreignKeys) {
        result = key->GetCorrect();
        if (result != teNone) return result;
    }
    return teNone;
}

bool CZVTableInfo::operator==(CZVObjectInfo& /*other*/) { return false; }
bool CZVTableInfo::operator!=(CZVObjectInfo& /*other*/) { return true; }

// ---- filter ----

CZVFilterInfo* CZVTableInfo::GetFilter() const { return m_pFilter; }

void CZVTableInfo::SetFilter(CZVFilterInfo* filter) {
    if (filter == m_pFilter) {
        // Setting the table's own filter again keeps it; only the conditions
        // on columns the table lacks are dropped.
        if (!filter) return;
        filter = filter->Clone();
        delete m_pFilter;
        m_pFilter = nullptr;
    } else {
        delete m_pFilter;
        m_pFilter = nullptr;
        if (!filter) return;
        filter = filter->Clone();
    }
    if (!filter) return;
    // Each kept condition tests this table's column, never a column of the
    // table the filter was copied from.
    for (std::size_t i = filter->items.size(); i-- > 0;) {
        CZVFilterItemInfo* item = filter->items[i];
        if (CZVFieldInfo* field = GetFieldBySrcName(item->GetFieldID()))
            item->SetField(field);
        else
            filter->items.Remove(i);
    }
    if (!filter->items.empty() || !filter->GetSQLQuery().empty())
        m_pFilter = filter;
    else
        delete filter;
}

// ---- members ----

void CZVTableInfo::Clear() {
    fields.Clear();
    indexes.Clear();
    foreignKeys.Clear();
    ResetUniqueIndex();
    delete m_pFilter;
    m_pFilter = nullptr;
}

void CZVTableInfo::AddField(CZVFieldInfo* field) {
    if (!field) return;
    field->SetTable(this);
    fields.push_back(field);
}

void CZVTableInfo::AddIndex(CZVIndexInfo* index) {
    if (!index) return;
    index->SetTable(this);
    indexes.push_back(index);
}

void CZVTableInfo::AddForeignKey(CZVForeignKeyInfo* foreignKey) {
    if (!foreignKey) return;
    foreignKey->SetTable(this);
    foreignKeys.push_back(foreignKey);
}

bool CZVTableInfo::RemoveField(CZVFieldInfo* field) {
    if (m_pFilter)
        for (CZVFilterItemInfo* item : m_pFilter->items)
            if (item->GetField() == field) item->SetField(nullptr);
    return fields.Remove(field);
}

bool CZVTableInfo::RemoveIndex(CZVIndexInfo* index) {
    bool removed = indexes.Remove(index);
    if (removed) ResetUniqueIndex();
    return removed;
}

bool CZVTableInfo::RemoveForeignKey(CZVForeignKeyInfo* foreignKey) { return foreignKeys.Remove(foreignKey); }

void CZVTableInfo::AdoptMembers() {
    for (CZVFieldInfo* field : fields) field->SetTable(this);
    for (CZVIndexInfo* index : indexes) index->SetTable(this);
    for (CZVForeignKeyInfo* key : foreignKeys) key->SetTable(this);
}

// ---- processed flag ----

int CZVTableInfo::GetProcessed() const {
    std::lock_guard<CZVCriticalSection> hold(m_lock);
    return m_nProcessed;
}

void CZVTableInfo::SetProcessed(int flag) {
    std::lock_guard<CZVCriticalSection> hold(m_lock);
    m_nProcessed = flag;
}

int CZVTableInfo::AreReferencedTablesProcessed() {
    if (!m_pDatabase) return 1;
    for (CZVForeignKeyInfo* key : foreignKeys) {
        CZVTableInfo* referenced = m_pDatabase->GetTableByID(key->GetReferencedTableID());
        // A key on the table itself (a parent row in the same table) cannot
        // wait for the table to be done: it would never be.
        if (referenced && referenced != this && !referenced->GetProcessed()) return 0;
    }
    return 1;
}

int CZVTableInfo::AreReferencingTablesProcessed() {
    if (!m_pDatabase) return 1;
    std::u16string id = GetID();
    for (CZVTableInfo* other : m_pDatabase->tables) {
        if (other == this) continue;
        for (CZVForeignKeyInfo* key : other->foreignKeys)
            if (key->GetReferencedTableID() == id && !other->GetProcessed()) return 0;
    }
    return 1;
}

// ---- configuration ----

void CZVTableInfo::Configure(CZVTableInfo* source, DBTypes type) {
    if (!source || source == this) return;
    ConfigureFrom(source);
    m_nCopyStructure = source->GetCopyStructure();
    m_nCopyIndexes = source->GetCopyIndexes();
    m_nCopyForeignKeys = source->GetCopyForeignKeys();
    m_nCopyData = source->GetCopyData();
    m_nOverwriteTable = source->GetOverwriteTable();
    m_nModifyFields = source->GetModifyFields();
    m_nModifyIndexes = source->GetModifyIndexes();
    m_nModifyForeignKeys = source->GetModifyForeignKeys();
    m_nSyncInsert = source->GetSyncInsert();
    m_nSyncUpdate = source->GetSyncUpdate();
    m_nSyncDrop = source->GetSyncDrop();

    int autoSelect = m_pDatabase ? m_pDatabase->GetAutoStructureUpdate() : 0;
    for (CZVFieldInfo* field : fields) {
        CZVFieldInfo* match = source->GetFieldBySrcName(field->GetSrcName());
        if (match)
            field->ConfigureFrom(match);
        else
            field->SetSelected(autoSelect);
    }
    for (CZVIndexInfo* index : indexes) {
        CZVIndexInfo* match = source->GetIndexBySrcName(index->GetSrcName());
        if (match)
            index->ConfigureFrom(match);
        else
            index->SetSelected(autoSelect);
    }
    for (CZVForeignKeyInfo* key : foreignKeys) {
        CZVForeignKeyInfo* match = source->GetForeignKeyBySrcName(key->GetSrcName());
        if (match)
            key->ConfigureFrom(match);
        else
            key->SetSelected(autoSelect);
    }
    CZVFilterInfo* filter = source->GetFilter();
    if (filter && filter->GetDBType() == type)
        SetFilter(filter);
    else
        SetFilter(nullptr);
}

// ---- persistence ----

void CZVTableInfo::Serialize(CZVSerializer* store) {
    if (!store) return;
    CZVSourceInfo::Serialize(store);

    store->OpenSection(u"Options", 0);
    store->WriteInt(u"CopyStructure", m_nCopyStructure);
    store->WriteInt(u"CopyIndexes", m_nCopyIndexes);
    store->WriteInt(u"CopyForeignKeys", m_nCopyForeignKeys);
    store->WriteInt(u"CopyData", m_nCopyData);
    store->WriteInt(u"OverwriteTable", m_nOverwriteTable);
    store->WriteInt(u"ModifyFields", m_nModifyFields);
    store->WriteInt(u"ModifyIndexes", m_nModifyIndexes);
    store->WriteInt(u"ModifyForeignKeys", m_nModifyForeignKeys);
    store->WriteInt(u"SyncInsert", m_nSyncInsert);
    store->WriteInt(u"SyncUpdate", m_nSyncUpdate);
    store->WriteInt(u"SyncDrop", m_nSyncDrop);
    store->CloseSection();

    int n = 0;
    store->OpenSection(u"Fields", 1);
    for (CZVFieldInfo* field : fields) {
        store->OpenSection(zv::Format(u"Field%d", ++n), 1);
        field->Serialize(store);
        store->CloseSection();
    }
    zv::DeleteStaleMembers(store, u"Field", n);
    store->CloseSection();

    n = 0;
    store->OpenSection(u"Indexes", 1);
    for (CZVIndexInfo* index : indexes) {
        store->OpenSection(zv::Format(u"Index%d", ++n), 1);
        index->Serialize(store);
        store->CloseSection();
    }
    zv::DeleteStaleMembers(store, u"Index", n);
    store->CloseSection();

    n = 0;
    store->OpenSection(u"ForeignKeys", 1);
    for (CZVForeignKeyInfo* key : foreignKeys) {
        store->OpenSection(zv::Format(u"ForeignKey%d", ++n), 1);
        key->Serialize(store);
        store->CloseSection();
    }
    zv::DeleteStaleMembers(store, u"ForeignKey", n);
    store->CloseSection();

    if (!m_pFilter) {
        if (store->ExistSection(u"Filter")) store->DeleteSection(u"Filter");
    } else {
        store->OpenSection(u"Filter", 1);
        store->WriteInt(u"DBType", static_cast<int>(m_pFilter->GetDBType()));
        m_pFilter->Serialize(store);
        store->CloseSection();
    }
}

namespace {

// Restores one member list: one description per subsection of section, in
// the order the store lists them.
template <class T, class Make>
void ReadList(CZVSerializer* store, CZVClassFactory* factory, const char16_t* section, const char16_t* what,
              zv::OwnedList<T>& list, Make make) {
    zv::SectionScope listSection(store, section, 0);
    std::vector<std::u16string> names = store->GetSectionNames();
    if (!names.empty()) zv::RequireFactory(factory, what);
    for (const std::u16string& name : names) {
        T* member = zv::RequireMade(make(), what, name);
        list.push_back(member);
        zv::SectionScope memberSection(store, name, 0);
        member->UnSerialize(store, factory);
    }
}

}  // namespace

void CZVTableInfo::UnSerialize(CZVSerializer* store, CZVClassFactory* factory) {
    if (!store) return;
    CZVSourceInfo::UnSerialize(store, factory);

    store->OpenSection(u"Options", 0);
    m_nCopyStructure = store->ReadInt(u"CopyStructure", 1);
    m_nCopyIndexes = store->ReadInt(u"CopyIndexes", 1);
    m_nCopyForeignKeys = store->ReadInt(u"CopyForeignKeys", 1);
    m_nCopyData = store->ReadInt(u"CopyData", 1);
    m_nOverwriteTable = store->ReadInt(u"OverwriteTable", 0);
    m_nModifyFields = store->ReadInt(u"ModifyFields", 0);
    m_nModifyIndexes = store->ReadInt(u"ModifyIndexes", 0);
    m_nModifyForeignKeys = store->ReadInt(u"ModifyForeignKeys", 0);
    m_nSyncInsert = store->ReadInt(u"SyncInsert", 1);
    m_nSyncUpdate = store->ReadInt(u"SyncUpdate", 1);
    m_nSyncDrop = store->ReadInt(u"SyncDrop", 1);
    store->CloseSection();

    int dbType = static_cast<int>(GetDBType());
    ReadList(store, factory, u"Fields", u"table column", fields,
             [&] { return factory->CreateFieldInfo(dbType); });
    ReadList(store, factory, u"Indexes", u"table index", indexes,
             [&] { return factory->CreateIndexInfo(dbType); });
    ResetUniqueIndex();
    if (store->ExistSection(u"ForeignKeys"))
        ReadList(store, factory, u"ForeignKeys", u"table foreign key", foreignKeys,
                 [&] { return factory->CreateForeignKeyInfo(dbType); });

    if (store->ExistSection(u"Filter")) {
        zv::SectionScope filterSection(store, u"Filter", 0);
        int filterType = store->ReadInt(u"DBType", 0);
        zv::RequireFactory(factory, u"table filter");
        CZVFilterInfo* filter = zv::RequireMade(factory->CreateFilterInfo(filterType), u"table filter",
                                                std::u16string(u"Filter"));
        delete m_pFilter;
        m_pFilter = filter;
        filter->UnSerialize(store, factory);
    }
}
