#include "ado/ZVAdoRecordset.h"

#include "ado/ZVAdoFilter.h"
#include "ado/ZVAdoImpl.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

namespace zv {

AdoRecordsetImpl::~AdoRecordsetImpl() = default;

void AdoRecordsetImpl::Clear() {
    open = false;
    columns.clear();
    rows.clear();
    deleted.clear();
    visible.clear();
    pos = 0;
    currentDeleted = false;
    filterText.clear();
    filter.reset();
    keysLoaded = false;
    keyColumns.clear();
}

void AdoRecordsetImpl::Load(ProviderResult&& result) {
    if (!result.hasResultSet) {
        // A statement without a result set: the recordset stays closed.
        open = false;
        return;
    }
    columns = std::move(result.columns);
    rows = std::move(result.rows);
    for (const auto& r : rows)
        if (r.size() != columns.size())
            ThrowAdo(adErrDataConversion, u"The provider returned a row whose value count differs from the column count.");
    deleted.assign(rows.size(), false);
    visible.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) visible[i] = i;
    pos = 0;
    currentDeleted = false;
    open = true;
    // Base table from the columns when every column that names one agrees.
    if (tableName.empty()) {
        for (const auto& c : columns) {
            if (c.baseTable.empty()) continue;
            if (tableName.empty()) {
                tableName = c.baseTable;
                tableSchema = c.baseSchema;
                tableCatalog = c.baseCatalog;
            } else if (!EqualsNoCase(tableName, c.baseTable) || !EqualsNoCase(tableSchema, c.baseSchema)) {
                tableName.clear();  // several tables: no single base table
                tableSchema.clear();
                tableCatalog.clear();
                break;
            }
        }
    }
}

void AdoRecordsetImpl::RequireOpen() const {
    if (!open) ThrowAdo(adErrObjectClosed, u"Operation is not allowed when the object is closed.");
}

std::size_t AdoRecordsetImpl::CurrentRowIndex() const {
    RequireOpen();
    if (currentDeleted || pos < 0 || pos >= static_cast<long>(visible.size()))
        ThrowAdo(adErrNoCurrentRecord,
                 u"Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
                 u"current record.");
    return visible[static_cast<std::size_t>(pos)];
}

const ProviderRow& AdoRecordsetImpl::CurrentRow() const { return rows[CurrentRowIndex()]; }

long AdoRecordsetImpl::FindColumn(const std::u16string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (EqualsNoCase(columns[i].name, name)) return static_cast<long>(i);
    return -1;
}

void AdoRecordsetImpl::ApplyFilter() {
    visible.clear();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!deleted[i] && (!filter || filter->Matches(rows[i]))) visible.push_back(i);
    pos = 0;
    currentDeleted = false;
}

namespace {

bool Comparable(const ProviderColumn& c) {
    if (c.isLong) return false;
    switch (c.type) {
    case adLongVarBinary: case adLongVarChar: case adLongVarWChar: case adIDispatch: case adIUnknown: case adVariant:
    case adChapter: case adUserDefined:
        return false;
    default:
        return true;
    }
}

}  // namespace

void AdoRecordsetImpl::DeleteCurrent() {
    const std::size_t row = CurrentRowIndex();
    if (lockType == adLockReadOnly)
        ThrowAdo(adErrFeatureNotAvailable, u"The recordset is read-only (lock type adLockReadOnly): rows cannot be deleted.");
    if (!connection || !connection->IsOpen())
        ThrowAdo(adErrObjectClosed, u"Operation is not allowed when the connection is closed.");
    if (tableName.empty())
        ThrowAdo(adErrFeatureNotAvailable,
                 u"Insufficient base table information for deleting: the result does not come from one table.");
    auto& session = connection->Session();

    // The key: key columns flagged in the result, else the table's key as the
    // provider reports it (when all its columns are in the result).
    std::vector<std::size_t> where;
    for (std::size_t c = 0; c < columns.size(); ++c)
        if (columns[c].isKey) where.push_back(c);
    if (where.empty()) {
        if (!keysLoaded) {
            keyColumns = session.KeyColumns(tableCatalog, tableSchema, tableName);
            keysLoaded = true;
        }
        for (const auto& k : keyColumns) {
            long found = -1;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const std::u16string& base = columns[c].baseColumn.empty() ? columns[c].name : columns[c].baseColumn;
                if (EqualsNoCase(base, k)) {
                    found = static_cast<long>(c);
                    break;
                }
            }
            if (found < 0) {
                where.clear();
                break;
            }
            where.push_back(static_cast<std::size_t>(found));
        }
    }
    const bool keyed = !where.empty();
    if (!keyed)
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (Comparable(columns[c])) where.push_back(c);
    if (where.empty())
        ThrowAdo(adErrFeatureNotAvailable, u"The row cannot be identified: the result has no columns that can be compared.");

    std::u16string table;
    if (!tableCatalog.empty()) table = BracketName(tableCatalog) + u".";
    if (!tableSchema.empty()) table += BracketName(tableSchema) + u".";
    else if (!tableCatalog.empty()) table += u".";
    table += BracketName(tableName);

    // Without a key, identical rows cannot be told apart: remove exactly one.
    ProviderRequest request;
    request.sql = keyed ? u"DELETE FROM " + table + u" WHERE " : u"DELETE TOP (1) FROM " + table + u" WHERE ";
    request.timeoutSeconds = connection->commandTimeout;
    request.wantRows = false;
    bool first = true;
    for (std::size_t c : where) {
        const ProviderColumn& col = columns[c];
        const ZVAdoValue& v = rows[row][c];
        if (!first) request.sql += u" AND ";
        first = false;
        const std::u16string name = BracketName(col.baseColumn.empty() ? col.name : col.baseColumn);
        if (v.IsEmptyOrNull()) {
            request.sql += name + u" IS NULL";
            continue;
        }
        request.sql += name + u" = ?";
        ProviderParameter p;
        p.name = col.name;
        p.type = col.type;
        p.size = col.definedSize > 0 ? col.definedSize : 0;
        p.precision = col.precision;
        p.scale = col.scale;
        p.value = v;
        request.parameters.push_back(std::move(p));
    }
    const ProviderResult result = session.Execute(request);
    if (result.rowsAffected == 0)
        throw CZVComError(DB_E_CANTLOCATEROW,
                          Format(u"The row to delete was not found in %s; it was changed or deleted since it was read.",
                                 table));
    deleted[row] = true;
    visible.erase(visible.begin() + pos);
    currentDeleted = true;
}

}  // namespace zv

ZVAdoRecordset::ZVAdoRecordset() : m_impl(std::make_shared<zv::AdoRecordsetImpl>()) {}
ZVAdoRecordset::ZVAdoRecordset(std::shared_ptr<zv::AdoRecordsetImpl> impl) : m_impl(std::move(impl)) {}
ZVAdoRecordset ZVAdoRecordset::Null() { return ZVAdoRecordset(std::shared_ptr<zv::AdoRecordsetImpl>()); }

zv::AdoRecordsetImpl& ZVAdoRecordset::Impl() const {
    if (!m_impl) zv::ThrowNullObject(u"Recordset");
    return *m_impl;
}

void ZVAdoRecordset::Open(std::u16string source, const ZVAdoConnection& connection, long cursorType, long lockType,
                          long options) {
    auto& rs = Impl();
    if (rs.open) zv::ThrowAdo(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    if (connection.IsNull()) zv::ThrowNullObject(u"Connection");
    auto& conn = connection.Impl();
    if (cursorType != adOpenUnspecified) rs.cursorType = cursorType;
    if (lockType != adLockUnspecified) rs.lockType = lockType;
    if (options == adOptionUnspecified) options = adCmdUnknown;
    long type = options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdUnknown | adCmdTableDirect);
    if (type == 0) type = adCmdUnknown;

    zv::ProviderRequest request;
    request.sql = zv::StatementFor(source, type, 0);
    request.storedProcedure = type == adCmdStoredProc;
    request.timeoutSeconds = conn.commandTimeout;
    zv::ProviderResult result = conn.Session().Execute(request);

    rs.Clear();
    rs.tableCatalog.clear();
    rs.tableSchema.clear();
    rs.tableName.clear();
    if (type == adCmdTable || type == adCmdTableDirect) {
        std::vector<std::u16string> parts;
        zv::SplitMultipartName(source, parts);
        rs.tableName = parts.back();
        if (parts.size() >= 2) rs.tableSchema = parts[parts.size() - 2];
        if (parts.size() >= 3) rs.tableCatalog = parts[parts.size() - 3];
    }
    rs.source = std::move(source);
    rs.connection = connection.ImplPtr();
    rs.Load(std::move(result));
}

void ZVAdoRecordset::Close() {
    auto& rs = Impl();
    rs.RequireOpen();
    rs.Clear();
}

long ZVAdoRecordset::GetState() const { return Impl().open ? adStateOpen : adStateClosed; }

void ZVAdoRecordset::SetCursorType(long t) {
    auto& rs = Impl();
    if (rs.open) zv::ThrowAdo(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    if (t < adOpenUnspecified || t > adOpenStatic) zv::ThrowAdo(adErrInvalidArgument, u"Unknown cursor type.");
    rs.cursorType = t;
}
long ZVAdoRecordset::GetCursorType() const { return Impl().cursorType; }
void ZVAdoRecordset::SetCursorLocation(long l) {
    auto& rs = Impl();
    if (rs.open) zv::ThrowAdo(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    if (l != adUseNone && l != adUseServer && l != adUseClient)
        zv::ThrowAdo(adErrInvalidArgument, u"Unknown cursor location.");
    rs.cursorLocation = l;
}
long ZVAdoRecordset::GetCursorLocation() const { return Impl().cursorLocation; }
void ZVAdoRecordset::SetLockType(long l) {
    auto& rs = Impl();
    if (rs.open) zv::ThrowAdo(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    if (l < adLockUnspecified || l > adLockBatchOptimistic || l == 0)
        zv::ThrowAdo(adErrInvalidArgument, u"Unknown lock type.");
    rs.lockType = l;
}
long ZVAdoRecordset::GetLockType() const { return Impl().lockType; }
std::u16string ZVAdoRecordset::GetSource() const { return Impl().source; }
ZVAdoConnection ZVAdoRecordset::GetActiveConnection() const { return ZVAdoConnection(Impl().connection); }

void ZVAdoRecordset::MoveFirst() {
    auto& rs = Impl();
    rs.RequireOpen();
    rs.pos = 0;
    rs.currentDeleted = false;
}

void ZVAdoRecordset::MoveLast() {
    auto& rs = Impl();
    rs.RequireOpen();
    rs.pos = rs.visible.empty() ? 0 : static_cast<long>(rs.visible.size()) - 1;
    rs.currentDeleted = false;
}

void ZVAdoRecordset::MoveNext() {
    auto& rs = Impl();
    rs.RequireOpen();
    if (rs.currentDeleted) {  // already on the row after the deleted one
        rs.currentDeleted = false;
        return;
    }
    if (rs.AtEOF()) zv::ThrowAdo(adErrNoCurrentRecord, u"Either BOF or EOF is True: the cursor is already at the end.");
    ++rs.pos;
}

void ZVAdoRecordset::MovePrevious() {
    auto& rs = Impl();
    rs.RequireOpen();
    if (rs.currentDeleted) {
        rs.currentDeleted = false;
        --rs.pos;
        return;
    }
    if (rs.AtBOF()) zv::ThrowAdo(adErrNoCurrentRecord, u"Either BOF or EOF is True: the cursor is already at the beginning.");
    --rs.pos;
}

void ZVAdoRecordset::Move(long count) {
    auto& rs = Impl();
    rs.RequireOpen();
    if (count == 0) {
        rs.CurrentRowIndex();  // requires a current row
        return;
    }
    long target;
    if (rs.currentDeleted) {
        target = count > 0 ? rs.pos + count - 1 : rs.pos + count;
    } else {
        if ((count > 0 && rs.AtEOF()) || (count < 0 && rs.AtBOF()))
            zv::ThrowAdo(adErrNoCurrentRecord, u"Either BOF or EOF is True: the cursor cannot move further.");
        target = rs.pos + count;
    }
    const long n = static_cast<long>(rs.visible.size());
    if (target < 0) target = -1;
    if (target > n) target = n;
    rs.pos = target;
    rs.currentDeleted = false;
}

bool ZVAdoRecordset::IsEOF() const {
    auto& rs = Impl();
    rs.RequireOpen();
    return rs.AtEOF() || (rs.visible.empty() && !rs.currentDeleted);
}

bool ZVAdoRecordset::IsBOF() const {
    auto& rs = Impl();
    rs.RequireOpen();
    return rs.AtBOF() || (rs.visible.empty() && !rs.currentDeleted);
}

long ZVAdoRecordset::GetRecordCount() const {
    auto& rs = Impl();
    rs.RequireOpen();
    return static_cast<long>(rs.visible.size());
}

long ZVAdoRecordset::GetAbsolutePosition() const {
    auto& rs = Impl();
    rs.RequireOpen();
    if (rs.visible.empty()) return -1;
    if (rs.AtBOF()) return -2;
    if (rs.AtEOF()) return -3;
    return rs.pos + 1;
}

void ZVAdoRecordset::SetFilter(std::u16string expression) {
    auto& rs = Impl();
    rs.RequireOpen();
    if (zv::Trim(expression).empty()) {
        rs.filter.reset();
        rs.filterText.clear();
    } else {
        auto parsed = zv::AdoFilter::Parse(expression, rs.columns);  // throws; the old filter stays
        rs.filter = std::move(parsed);
        rs.filterText = std::move(expression);
    }
    rs.ApplyFilter();
}

void ZVAdoRecordset::SetFilter(long filterGroup) {
    if (filterGroup != adFilterNone)
        zv::ThrowAdo(adErrFeatureNotAvailable, zv::Format(u"Filter group %d is not supported; use adFilterNone (0) or a filter text.", filterGroup));
    SetFilter(std::u16string());
}

std::u16string ZVAdoRecordset::GetFilter() const { return Impl().filterText; }

ZVAdoFields ZVAdoRecordset::GetFields() const {
    Impl();
    return ZVAdoFields(m_impl);
}

const ZVAdoValue& ZVAdoRecordset::GetValueRef(long index) const {
    auto& rs = Impl();
    rs.RequireOpen();
    if (index < 0 || index >= static_cast<long>(rs.columns.size()))
        zv::ThrowAdo(adErrItemNotFound,
                     zv::Format(u"Item cannot be found in the collection: there is no field at position %d.", index));
    return rs.CurrentRow()[static_cast<std::size_t>(index)];
}

void ZVAdoRecordset::Delete(long affect) {
    auto& rs = Impl();
    rs.RequireOpen();
    if (affect != adAffectCurrent)
        zv::ThrowAdo(adErrFeatureNotAvailable, u"Only the current row can be deleted (adAffectCurrent).");
    rs.DeleteCurrent();
}

void ZVAdoRecordset::Update() {
    auto& rs = Impl();
    rs.RequireOpen();
    // Deletes are sent at once; there is nothing pending to complete.
}
