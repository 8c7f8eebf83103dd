#include "model/CZVDatabaseInfo.h"

#include "frame/CZVClassFactory.h"
#include "frame/CZVSerializer.h"
#include "frame/ZVString.h"
#include "model/ZVModelStore.h"

CZVDatabaseInfo::CZVDatabaseInfo() = default;

CZVDatabaseInfo::CZVDatabaseInfo(const CZVDatabaseInfo& source, int selectedOnly) : CZVObjectInfo(source) {
    CopyOptionsFrom(source);
    m_strDescription = source.m_strDescription;
    m_Properties = source.m_Properties;
    CopyMembersFrom(source, selectedOnly);
}

CZVDatabaseInfo& CZVDatabaseInfo::operator=(const CZVDatabaseInfo& source) {
    if (this == &source) return *this;
    CZVObjectInfo::operator=(source);
    CopyOptionsFrom(source);
    m_strDescription = source.m_strDescription;
    m_Properties = source.m_Properties;
    views.Clear();
    tables.Clear();
    CopyMembersFrom(source, 0);
    return *this;
}

CZVDatabaseInfo::~CZVDatabaseInfo() {
    views.Clear();
    tables.Clear();
}

void CZVDatabaseInfo::CopyOptionsFrom(const CZVDatabaseInfo& source) {
    m_nOverwriteDatabase = source.m_nOverwriteDatabase;
    m_nOverwriteTables = source.m_nOverwriteTables;
    m_nAutoStructureUpdate = source.m_nAutoStructureUpdate;
    m_nHandleSelectedObjects = source.m_nHandleSelectedObjects;
    m_nCreateLogsEnabled = source.m_nCreateLogsEnabled;
    m_nCreateDiff = source.m_nCreateDiff;
    m_nCreateUndiff = source.m_nCreateUndiff;
    m_nBulkInsert = source.m_nBulkInsert;
    m_nQuant = source.m_nQuant;
    m_nCloseExistingConnections = source.m_nCloseExistingConnections;
    m_nCaseState = source.m_nCaseState;
    m_strGarbageSymbols = source.m_strGarbageSymbols;
    m_strGarbageReplace = source.m_strGarbageReplace;
    m_strVersion = source.m_strVersion;
    m_nMaxThreads = source.m_nMaxThreads;
    m_nMaxQuant = source.m_nMaxQuant;
    m_nWithTriggers = source.m_nWithTriggers;
    m_nWithBidirectional = source.m_nWithBidirectional;
    m_nUseHistoryCopyData = source.m_nUseHistoryCopyData;
    m_nBidirectionalSync = source.m_nBidirectionalSync;
    m_nCleanHistoryAfterUse = source.m_nCleanHistoryAfterUse;
}

void CZVDatabaseInfo::CopyMembersFrom(const CZVDatabaseInfo& source, int selectedOnly) {
    for (CZVTableInfo* table : source.tables) {
        if (selectedOnly && !table->GetSelected()) continue;
        auto* copy = dynamic_cast<CZVTableInfo*>(table->Clone(selectedOnly));
        if (!copy) continue;
        copy->SetDatabase(this);
        tables.push_back(copy);
    }
    for (CZVQueryInfo* view : source.views) {
        if (selectedOnly && !view->GetSelected()) continue;
        auto* copy = dynamic_cast<CZVQueryInfo*>(view->Clone(selectedOnly));
        if (!copy) continue;
        copy->SetDatabase(this);
        for (CZVQueryUnionInfo* member : copy->unionMembers)
            if (member->view) member->view->SetDatabase(this);
        views.push_back(copy);
    }
}

// ---- selection ----

void CZVDatabaseInfo::UpdateSelection() {
    if (m_nUpdating) return;
    m_nSelected = 0;
    for (CZVTableInfo* table : tables)
        if (table->GetSelected()) {
            m_nSelected = 1;
            break;
        }
}

void CZVDatabaseInfo::SetSelected(int selected) {
    if (selected == GetSelected()) return;
    m_nUpdating = 1;
    for (CZVTableInfo* table : tables) table->SetSelected(selected);
    CZVObjectInfo::SetSelected(selected);
    m_nUpdating = 0;
}

void CZVDatabaseInfo::SetOverwriteDatabase(int flag) {
    if (flag && !m_nOverwriteDatabase) {
        m_nUpdating = 1;
        for (CZVTableInfo* table : tables) table->SetOverwriteTable(flag);
        m_nUpdating = 0;
    }
    m_nOverwriteDatabase = flag;
}

bool CZVDatabaseInfo::operator==(CZVObjectInfo& /*other*/) { return true; }
bool CZVDatabaseInfo::operator!=(CZVObjectInfo& other) { return !(*this == other); }
bool CZVDatabaseInfo::IsFileDatabase() const { return false; }
int CZVDatabaseInfo::GetHaveTriggers() const { return 0; }
int CZVDatabaseInfo::GetHaveBidirectional() const { return 0; }

void CZVDatabaseInfo::BindMembers() {
    for (CZVTableInfo* table : tables) table->BindMembers();
}

void CZVDatabaseInfo::Configure(CZVDatabaseInfo* source, DBTypes type) {
    if (!source || source == this) return;
    m_nOverwriteDatabase = source->m_nOverwriteDatabase;
    m_nCloseExistingConnections = source->m_nCloseExistingConnections;
    m_nOverwriteTables = source->m_nOverwriteTables;
    m_nAutoStructureUpdate = source->m_nAutoStructureUpdate;
    m_nCreateLogsEnabled = source->m_nCreateLogsEnabled;
    m_nCreateDiff = source->m_nCreateDiff;
    m_nCreateUndiff = source->m_nCreateUndiff;
    m_nBulkInsert = source->m_nBulkInsert;
    m_strGarbageSymbols = source->m_strGarbageSymbols;
    m_strGarbageReplace = source->m_strGarbageReplace;
    m_strVersion = source->m_strVersion;
    m_nQuant = source->m_nQuant;
    m_nCaseState = source->m_nCaseState;
    m_nMaxThreads = source->m_nMaxThreads;
    m_nMaxQuant = source->m_nMaxQuant;
    m_nUseHistoryCopyData = source->m_nUseHistoryCopyData;
    m_nCleanHistoryAfterUse = source->m_nCleanHistoryAfterUse;
    m_nBidirectionalSync = source->m_nBidirectionalSync;
    m_nWithTriggers = source->m_nWithTriggers;
    m_nWithBidirectional = source->m_nWithBidirectional;
    m_nHandleSelectedObjects = source->m_nHandleSelectedObjects;
    if (!source->m_strDescription.empty()) m_strDescription = source->m_strDescription;
    for (const auto& [key, value] : source->m_Properties) m_Properties[key] = value;

    for (CZVQueryInfo* view : views) {
        CZVQueryInfo* match = source->GetQueryBySrcName(view->GetName());
        if (match)
            view->Configure(match);
        else
            view->SetSelected(0);
    }
    for (CZVTableInfo* table : tables) {
        CZVTableInfo* match = source->GetTableBySrcName(table->GetSrcName());
        if (match) {
            table->Configure(match, type);
        } else {
            table->SetSelected(m_nAutoStructureUpdate);
            if (m_nOverwriteTables && m_nAutoStructureUpdate && !table->GetOverwriteTable())
                table->SetOverwriteTable(1);
        }
    }
}

// ---- lookups ----

CZVTableInfo* CZVDatabaseInfo::GetTableByID(std::u16string id) {
    for (CZVTableInfo* table : tables)
        if (zv::EqualsNoCase(table->GetID(), id)) return table;
    return nullptr;
}

CZVTableInfo* CZVDatabaseInfo::GetTableByName(std::u16string name) {
    for (CZVTableInfo* table : tables)
        if (zv::EqualsNoCase(table->GetName(), name)) return table;
    return nullptr;
}

CZVTableInfo* CZVDatabaseInfo::GetTableBySrcName(std::u16string name) {
    for (CZVTableInfo* table : tables)
        if (zv::EqualsNoCase(table->GetSrcName(), name)) return table;
    return nullptr;
}

CZVQueryInfo* CZVDatabaseInfo::GetQueryByID(std::u16string id) {
    for (CZVQueryInfo* view : views)
        if (zv::EqualsNoCase(view->GetID(), id)) return view;
    return nullptr;
}

CZVQueryInfo* CZVDatabaseInfo::GetQueryBySrcName(std::u16string name) {
    for (CZVQueryInfo* view : views)
        if (zv::EqualsNoCase(view->GetSrcName(), name)) return view;
    return nullptr;
}

void CZVDatabaseInfo::SetTablesProcessed(int flag) {
    for (CZVTableInfo* table : tables) table->SetProcessed(flag);
}

// ---- members ----

void CZVDatabaseInfo::AddTable(CZVTableInfo* table) {
    if (!table) return;
    table->SetDatabase(this);
    tables.push_back(table);
}

void CZVDatabaseInfo::AddQuery(CZVQueryInfo* query) {
    if (!query) return;
    query->SetDatabase(this);
    for (CZVQueryUnionInfo* member : query->unionMembers)
        if (member->view) member->view->SetDatabase(this);
    views.push_back(query);
}

bool CZVDatabaseInfo::RemoveTable(CZVTableInfo* table) { return tables.Remove(table); }
bool CZVDatabaseInfo::RemoveQuery(CZVQueryInfo* query) { return views.Remove(query); }

void CZVDatabaseInfo::AdoptMembers() {
    for (CZVTableInfo* table : tables) {
        table->SetDatabase(this);
        table->AdoptMembers();
    }
    for (CZVQueryInfo* view : views) {
        view->SetDatabase(this);
        for (CZVQueryUnionInfo* member : view->unionMembers)
            if (member->view) member->view->SetDatabase(this);
    }
}

// ---- persistence ----

void CZVDatabaseInfo::Serialize(CZVSerializer* store) {
    if (!store) return;
    CZVObjectInfo::Serialize(store);

    store->OpenSection(u"Options", 0);
    store->WriteInt(u"OverwriteDatabase", m_nOverwriteDatabase);
    store->WriteInt(u"CloseExistingConnections", m_nCloseExistingConnections);
    store->WriteInt(u"OverwriteTables", m_nOverwriteTables);
    store->WriteInt(u"AutoStructureUpdate", m_nAutoStructureUpdate);
    store->WriteInt(u"CreateLogsEnabled", m_nCreateLogsEnabled);
    store->WriteInt(u"CreateDiff", m_nCreateDiff);
    store->WriteInt(u"CreateUndiff", m_nCreateUndiff);
    store->WriteInt(u"BulkInsert", m_nBulkInsert);
    store->WriteInt(u"Quant", m_nQuant);
    store->WriteInt(u"CaseState", static_cast<int>(m_nCaseState));
    store->WriteInt(u"MaxThreads", static_cast<int>(m_nMaxThreads));
    store->WriteInt(u"MaxQuant", m_nMaxQuant);
    store->WriteInt(u"UseHistoryCopyData", m_nUseHistoryCopyData);
    store->WriteInt(u"BidirectionalSync", m_nBidirectionalSync);
    store->WriteInt(u"CleanHistoryAfterUse", m_nCleanHistoryAfterUse);
    store->WriteInt(u"WithTriggers", m_nWithTriggers);
    store->WriteInt(u"WithBidirectional", m_nWithBidirectional);
    store->WriteInt(u"HandleSelectedObjects", m_nHandleSelectedObjects);
    store->CloseSection();

    store->OpenSection(u"Common", 0);
    store->WriteString(u"GarbageSymbols", m_strGarbageSymbols, 0);
    store->WriteString(u"GarbageReplace", m_strGarbageReplace, 0);
    store->WriteString(u"Version", m_strVersion, 0);
    store->WriteString(u"SchemaName", m_strSchemaName, 0);
    store->CloseSection();

    int n = 0;
    store->OpenSection(u"Queries", 1);
    for (CZVQueryInfo* view : views) {
        store->OpenSection(zv::Format(u"Query%d", ++n), 1);
        view->Serialize(store, 0);
        store->CloseSection();
    }
    zv::DeleteStaleMembers(store, u"Query", n);
    store->CloseSection();

    n = 0;
    store->OpenSection(u"Tables", 1);
    for (CZVTableInfo* table : tables) {
        store->OpenSection(zv::Format(u"Table%d", ++n), 1);
        table->Serialize(store);
        store->CloseSection();
    }
    zv::DeleteStaleMembers(store, u"Table", n);
    store->CloseSection();
}

void CZVDatabaseInfo::UnSerialize(CZVSerializer* store, CZVClassFactory* factory) {
    if (!store) return;
    CZVObjectInfo::UnSerialize(store, factory);

    store->OpenSection(u"Options", 0);
    m_nOverwriteDatabase = store->ReadInt(u"OverwriteDatabase", 1);
    m_nCloseExistingConnections = store->ReadInt(u"CloseExistingConnections", 0);
    m_nOverwriteTables = store->ReadInt(u"OverwriteTables", 0);
    m_nAutoStructureUpdate = store->ReadInt(u"AutoStructureUpdate", 1);
    m_nCreateLogsEnabled = store->ReadInt(u"CreateLogsEnabled", 0);
    m_nCreateDiff = store->ReadInt(u"CreateDiff", 0);
    m_nCreateUndiff = store->ReadInt(u"CreateUndiff", 0);
    m_nBulkInsert = store->ReadInt(u"BulkInsert", 0);
    m_nQuant = store->ReadInt(u"Quant", 0);
    m_nCaseState = static_cast<std::int16_t>(store->ReadInt(u"CaseState", 0));
    m_nMaxThreads = static_cast<std::uint8_t>(store->ReadInt(u"MaxThreads", 1));
    m_nMaxQuant = store->ReadInt(u"MaxQuant", 1);
    m_nUseHistoryCopyData = store->ReadInt(u"UseHistoryCopyData", 0);
    m_nBidirectionalSync = store->ReadInt(u"BidirectionalSync", 0);
    m_nCleanHistoryAfterUse = store->ReadInt(u"CleanHistoryAfterUse", 0);
    m_nWithTriggers = store->ReadInt(u"WithTriggers", 0);
    m_nWithBidirectional = store->ReadInt(u"WithBidirectional", 0);
    m_nHandleSelectedObjects = store->ReadInt(u"HandleSelectedObjects", 0);
    store->CloseSection();

    store->OpenSection(u"Common", 0);
    m_strGarbageSymbols = store->ReadString(u"GarbageSymbols", std::u16string(), 0);
    m_strGarbageReplace = store->ReadString(u"GarbageReplace", std::u16string(), 0);
    m_strVersion = store->ReadString(u"Version", std::u16string(), 0);
    m_strSchemaName = store->ReadString(u"SchemaName", std::u16string(), 0);
    store->CloseSection();

    int dbType = static_cast<int>(GetDBType());

    // The restored lists replace what the description held; the old
    // members are deleted, not dropped.
    {
        zv::SectionScope listSection(store, u"Queries", 1);
        std::vector<std::u16string> names = store->GetSectionNames();
        views.Clear();
        if (!names.empty()) zv::RequireFactory(factory, u"database views");
        for (const std::u16string& name : names) {
            CZVQueryInfo* view = zv::RequireMade(factory->CreateQueryInfo(dbType), u"database view", name);
            views.push_back(view);
            zv::SectionScope memberSection(store, name, 0);
            view->UnSerialize(store, factory);
        }
    }
    {
        zv::SectionScope listSection(store, u"Tables", 0);
        std::vector<std::u16string> names = store->GetSectionNames();
        tables.Clear();
        if (!names.empty()) zv::RequireFactory(factory, u"database tables");
        for (const std::u16string& name : names) {
            CZVTableInfo* table = zv::RequireMade(factory->CreateTableInfo(dbType), u"database table", name);
            tables.push_back(table);
            zv::SectionScope memberSection(store, name, 0);
            table->UnSerialize(store, factory);
        }
    }
}

// ---- options ----

std::u16string CZVDatabaseInfo::GetSchemaName() const { return m_strSchemaName; }
void CZVDatabaseInfo::SetSchemaName(std::u16string name) { m_strSchemaName = std::move(name); }
int CZVDatabaseInfo::GetOverwriteDatabase() const { return m_nOverwriteDatabase; }
int CZVDatabaseInfo::GetOverwriteTables() const { return m_nOverwriteTables; }
void CZVDatabaseInfo::SetOverwriteTables(int flag) { m_nOverwriteTables = flag; }
int CZVDatabaseInfo::GetAutoStructureUpdate() const { return m_nAutoStructureUpdate; }
void CZVDatabaseInfo::SetAutoStructureUpdate(int flag) { m_nAutoStructureUpdate = flag; }
int CZVDatabaseInfo::GetHandleSelectedObjects() const { return m_nHandleSelectedObjects; }
void CZVDatabaseInfo::SetHandleSelectedObjects(int flag) { m_nHandleSelectedObjects = flag; }
int CZVDatabaseInfo::GetCreateLogsEnabled() const { return m_nCreateLogsEnabled; }
void CZVDatabaseInfo::SetCreateLogsEnabled(int flag) { m_nCreateLogsEnabled = flag; }
int CZVDatabaseInfo::GetCreateDiff() const { return m_nCreateDiff; }
void CZVDatabaseInfo::SetCreateDiff(int flag) { m_nCreateDiff = flag; }
int CZVDatabaseInfo::GetCreateUndiff() const { return m_nCreateUndiff; }
void CZVDatabaseInfo::SetCreateUndiff(int flag) { m_nCreateUndiff = flag; }
int CZVDatabaseInfo::GetBulkInsert() const { return m_nBulkInsert; }
void CZVDatabaseInfo::SetBulkInsert(int flag) { m_nBulkInsert = flag; }
int CZVDatabaseInfo::GetQuant() const { return m_nQuant; }
void CZVDatabaseInfo::SetQuant(int quant) { m_nQuant = quant; }
int CZVDatabaseInfo::GetCloseExistingConnections() const { return m_nCloseExistingConnections; }
void CZVDatabaseInfo::SetCloseExistingConnections(int flag) { m_nCloseExistingConnections = flag; }
short CZVDatabaseInfo::GetCaseState() const { return m_nCaseState; }
void CZVDatabaseInfo::SetCaseState(short state) { m_nCaseState = state; }
std::u16string CZVDatabaseInfo::GetGarbageSymbols() const { return m_strGarbageSymbols; }
void CZVDatabaseInfo::SetGarbageSymbols(std::u16string symbols) { m_strGarbageSymbols = std::move(symbols); }
std::u16string CZVDatabaseInfo::GetGarbageReplace() const { return m_strGarbageReplace; }
void CZVDatabaseInfo::SetGarbageReplace(std::u16string replace) { m_strGarbageReplace = std::move(replace); }
std::u16string CZVDatabaseInfo::GetVersion() const { return m_strVersion; }
void CZVDatabaseInfo::SetVersion(std::u16string version) { m_strVersion = std::move(version); }
unsigned char CZVDatabaseInfo::GetMaxThreads() const { return m_nMaxThreads; }
void CZVDatabaseInfo::SetMaxThreads(unsigned char threads) { m_nMaxThreads = threads; }
int CZVDatabaseInfo::GetMaxQuant() const { return m_nMaxQuant; }
void CZVDatabaseInfo::SetMaxQuant(int quant) { m_nMaxQuant = quant; }
int CZVDatabaseInfo::GetWithTriggers() const { return m_nWithTriggers; }
void CZVDatabaseInfo::SetWithTriggers(int flag) { m_nWithTriggers = flag; }
int CZVDatabaseInfo::GetWithBidirectional() const { return m_nWithBidirectional; }
void CZVDatabaseInfo::SetWithBidirectional(int flag) { m_nWithBidirectional = flag; }
int CZVDatabaseInfo::GetUseHistoryCopyData() const { return m_nUseHistoryCopyData; }
void CZVDatabaseInfo::SetUseHistoryCopyData(int flag) { m_nUseHistoryCopyData = flag; }
int CZVDatabaseInfo::GetBidirectionalSync() const { return m_nBidirectionalSync; }
void CZVDatabaseInfo::SetBidirectionalSync(int flag) { m_nBidirectionalSync = flag; }
int CZVDatabaseInfo::GetCleanHistoryAfterUse() const { return m_nCleanHistoryAfterUse; }
void CZVDatabaseInfo::SetCleanHistoryAfterUse(int flag) { m_nCleanHistoryAfterUse = flag; }

std::u16string CZVDatabaseInfo::GetDescription() const { return m_strDescription; }
void CZVDatabaseInfo::SetDescription(std::u16string text) { m_strDescription = std::move(text); }
const std::map<std::u16string, std::u16string>& CZVDatabaseInfo::GetProperties() const { return m_Properties; }
void CZVDatabaseInfo::SetProperty(std::u16string key, std::u16string value) {
    m_Properties[std::move(key)] = std::move(value);
}
