// The recordset over one result: client cursor or stream, moving, fields, filters and removing the current row.
#include "ado/ZVAdoRecordset.h"

#include "ado/ZVAdoCommand.h"
#include "ado/ZVAdoFilter.h"
#include "ado/ZVAdoImpl.h"
#include "frame/ZVString.h"

namespace zv {

AdoRecordsetImpl::~AdoRecordsetImpl() = default;

void AdoRecordsetImpl::Clear() {
    open = false;
    columns.clear();
    rows.Reset(0);
    cache.clear();
    cacheRow.clear();
    deleted.clear();
    visible.clear();
    pos = 0;
    currentDeleted = false;
    filterText.clear();
    filter.reset();
    following.clear();
    nextFollowing = 0;
    streaming = false;
    stream.reset();  // drops what was not read; the session is free again
    streamRowsDone = false;
    streamAdvanced = false;
    streamBase = 0;
}

void AdoRecordsetImpl::StartStream(std::unique_ptr<ProviderCursor> cursor) {
    stream = std::move(cursor);
    // Counts of the statements before the result set go where
    // Connection::GetLastRowCounts finds them.
    for (; !stream->AtEnd() && !stream->HasResultSet(); stream->NextResult())
        if (connection && stream->RowsAffected() >= 0) connection->lastRowCounts.push_back(stream->RowsAffected());
    if (stream->AtEnd()) {
        stream.reset();
        open = false;
        return;
    }
    streaming = true;
    columns = stream->Columns();
    open = true;
    streamBase = 0;
    rows.Reset(columns.size());
    StartRows();
    FetchNextBlock();
    streamBase = 0;
}

void AdoRecordsetImpl::FetchNextBlock() {
    streamBase += static_cast<long>(rows.Rows());
    rows.Clear();
    const std::size_t n = stream ? stream->FetchInto(rows, kStreamBlock) : 0;
    StartRows();
    if (n == 0 && stream) {
        // The last row was read: look at what follows, and free the session
        // when the batch is done.
        streamRowsDone = true;
        stream->NextResult();
        streamAdvanced = true;
        if (stream->AtEnd()) stream.reset();
    }
}

void AdoRecordsetImpl::RefuseWhenStreaming(const char16_t* what) const {
    if (streaming)
        ThrowAdo(adErrFeatureNotAvailable,
                 Format(u"%s is not available on a forward-only recordset (adOpenForwardOnly with adLockReadOnly reads "
                        u"the rows as they come); open it with adOpenStatic to move back, count or filter.",
                        what));
}

void AdoRecordsetImpl::Load(ProviderResult&& result) {
    following = std::move(result.following);
    nextFollowing = 0;
    if (!result.hasResultSet) {
        // A statement without a result set: the recordset stays closed.
        open = false;
        return;
    }
    columns = std::move(result.columns);
    for (const auto& r : result.rows)
        if (r.size() != columns.size())
            ThrowAdo(adErrDataConversion, u"The provider returned a row whose value count differs from the column count.");
    rows.Reset(columns.size());
    for (auto& r : result.rows) {
        rows.AppendRow(r);
        ProviderRow().swap(r);  // the row's values go as they are stored
    }
    StartRows();
    open = true;
}

void AdoRecordsetImpl::StartRows() {
    deleted.assign(rows.Rows(), false);
    visible.resize(rows.Rows());
    for (std::size_t i = 0; i < rows.Rows(); ++i) visible[i] = i;
    pos = 0;
    currentDeleted = false;
    cache.assign(columns.size(), ZVAdoValue());
    cacheRow.assign(columns.size(), SIZE_MAX);
}

void AdoRecordsetImpl::LoadFrom(ProviderCursor& cursor) {
    for (; !cursor.AtEnd() && !cursor.HasResultSet(); cursor.NextResult())
        if (connection && cursor.RowsAffected() >= 0) connection->lastRowCounts.push_back(cursor.RowsAffected());
    if (cursor.AtEnd()) {
        open = false;
        return;
    }
    columns = cursor.Columns();
    rows.Reset(columns.size());
    while (cursor.FetchInto(rows, 1u << 16) > 0) {
    }
    cursor.NextResult();
    std::vector<long> counts;
    following = ReadRest(cursor, connection ? connection->lastRowCounts : counts);
    nextFollowing = 0;
    StartRows();
    open = true;
}

std::size_t AdoRecordsetImpl::FieldIndex(long index) const {
    RequireOpen();
    if (index < 0 || index >= static_cast<long>(columns.size()))
        ThrowAdo(adErrItemNotFound,
                 Format(u"Item cannot be found in the collection: there is no field at position %d.", index));
    return static_cast<std::size_t>(index);
}

const ZVAdoValue& AdoRecordsetImpl::CurrentValueRef(std::size_t column) const {
    const std::size_t row = CurrentRowIndex();
    if (cacheRow[column] != row) {
        cache[column] = rows.Value(row, column);
        cacheRow[column] = row;
    }
    return cache[column];
}

long CommandTypeOf(long options, long fallback) {
    if (options == adOptionUnspecified) return fallback;
    const long type = options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdUnknown | adCmdTableDirect);
    return type ? type : fallback;
}

std::shared_ptr<AdoRecordsetImpl> RecordsetFromResult(std::shared_ptr<AdoConnectionImpl> connection,
                                                      const std::u16string& source, long commandType,
                                                      ProviderResult&& result) {
    auto rs = std::make_shared<AdoRecordsetImpl>();
    rs->connection = std::move(connection);
    rs->source = source;
    rs->cursorType = adOpenStatic;
    rs->lockType = adLockReadOnly;
    rs->cursorLocation = adUseClient;
    rs->Load(std::move(result));
    return rs;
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


long AdoRecordsetImpl::FindColumn(const std::u16string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (EqualsNoCase(columns[i].name, name)) return static_cast<long>(i);
    return -1;
}

void AdoRecordsetImpl::ApplyFilter() {
    visible.clear();
    for (std::size_t i = 0; i < rows.Rows(); ++i)
        if (!deleted[i] && (!filter || filter->Matches(rows.Row(i)))) visible.push_back(i);
    pos = 0;
    currentDeleted = false;
}

void AdoRecordsetImpl::DeleteCurrent() {
    RefuseWhenStreaming(u"Delete");
    const std::size_t row = CurrentRowIndex();
    if (lockType == adLockReadOnly)
        ThrowAdo(adErrFeatureNotAvailable, u"The recordset is read-only (lock type adLockReadOnly): rows cannot be deleted.");
    if (!rowDeleter)
        ThrowAdo(adErrFeatureNotAvailable,
                 u"The recordset does not know how to remove a row from the table its result comes from: its opener "
                 u"sets that with SetRowDeleter.");
    rowDeleter();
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
    if (cursorType != adOpenUnspecified) {
        rs.cursorType = cursorType;
        rs.cursorTypeAsked = true;
    }
    if (lockType != adLockUnspecified) rs.lockType = lockType;
    const long type = zv::CommandTypeOf(options, adCmdUnknown);

    zv::ProviderRequest request;
    request.sql = zv::StatementFor(source, type, 0);
    request.storedProcedure = type == adCmdStoredProc;
    request.timeoutSeconds = conn.commandTimeout;
    // Forward-only and read-only, as ADO hosts open a result they read once:
    // the rows stream. A client cursor location asks for a static cursor.
    const bool stream = rs.cursorTypeAsked && rs.cursorType == adOpenForwardOnly && rs.lockType == adLockReadOnly &&
                        rs.cursorLocation != adUseClient;
    // Either way the results are read through a cursor: streamed, or the
    // first result set read whole straight into the column store.
    conn.lastRowCounts.clear();
    std::unique_ptr<zv::ProviderCursor> cursor = conn.Session().OpenCursor(request);

    rs.Clear();
    rs.source = std::move(source);
    rs.connection = connection.ImplPtr();
    if (stream) rs.StartStream(std::move(cursor));
    else rs.LoadFrom(*cursor);
}

void ZVAdoRecordset::Open(const ZVAdoCommand& command, long cursorType, long lockType) {
    auto& rs = Impl();
    if (rs.open) zv::ThrowAdo(adErrObjectOpen, u"Operation is not allowed when the object is open.");
    auto& c = command.Impl();
    if (cursorType != adOpenUnspecified) {
        rs.cursorType = cursorType == adOpenForwardOnly ? adOpenStatic : cursorType;
        rs.cursorTypeAsked = true;
    }
    if (lockType != adLockUnspecified) rs.lockType = lockType;
    bool wantRows = true;
    if (c.connection) c.connection->lastRowCounts.clear();
    zv::ProviderResult result = c.Run(adOptionUnspecified, wantRows);
    c.connection->lastRowCounts = result.rowCounts;
    rs.Clear();
    rs.source = c.text;
    rs.connection = c.connection;
    rs.Load(std::move(result));
}

void ZVAdoRecordset::SetRowDeleter(std::function<void()> deleter) { Impl().rowDeleter = std::move(deleter); }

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
    rs.cursorTypeAsked = t != adOpenUnspecified;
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
    if (rs.streaming && rs.streamBase == 0 && rs.pos == 0) return;  // still on the first row
    rs.RefuseWhenStreaming(u"MoveFirst after the first row");
    rs.pos = 0;
    rs.currentDeleted = false;
}

void ZVAdoRecordset::MoveLast() {
    auto& rs = Impl();
    rs.RequireOpen();
    rs.RefuseWhenStreaming(u"MoveLast");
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
    if (rs.streaming && rs.pos >= static_cast<long>(rs.rows.Rows()) && !rs.streamRowsDone) rs.FetchNextBlock();
}

void ZVAdoRecordset::MovePrevious() {
    auto& rs = Impl();
    rs.RequireOpen();
    rs.RefuseWhenStreaming(u"MovePrevious");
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
    if (rs.streaming) {
        if (count < 0) rs.RefuseWhenStreaming(u"Moving backwards");
        for (long i = 0; i < count && !rs.AtEOF(); ++i) MoveNext();
        return;
    }
    long from = rs.pos;
    if (rs.currentDeleted) {
        // The cursor sits on the row after the deleted one: a forward move
        // counts that row as the first step.
        if (count > 0) --from;
    } else if ((count > 0 && rs.AtEOF()) || (count < 0 && rs.AtBOF())) {
        zv::ThrowAdo(adErrNoCurrentRecord, u"Either BOF or EOF is True: the cursor cannot move further.");
    }
    // Saturating: Move(LONG_MAX) lands on EOF and Move(LONG_MIN) on BOF
    // instead of overflowing. from lies in [-2, n], so n - from and
    // -1 - from cannot overflow.
    const long n = static_cast<long>(rs.visible.size());
    long target;
    if (count > 0) target = count >= n - from ? n : from + count;
    else target = count <= -1 - from ? -1 : from + count;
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
    if (rs.streaming) return rs.streamBase == 0 && rs.rows.Rows() == 0;
    return rs.AtBOF() || (rs.visible.empty() && !rs.currentDeleted);
}

long ZVAdoRecordset::GetRecordCount() const {
    auto& rs = Impl();
    rs.RequireOpen();
    if (rs.streaming) {
        if (!rs.streamRowsDone) rs.RefuseWhenStreaming(u"RecordCount before the last row was read");
        return rs.streamBase + static_cast<long>(rs.rows.Rows());
    }
    return static_cast<long>(rs.visible.size());
}

long ZVAdoRecordset::GetAbsolutePosition() const {
    auto& rs = Impl();
    rs.RequireOpen();
    if (rs.streaming) return rs.AtEOF() ? (rs.streamBase == 0 ? -1 : -3) : rs.streamBase + rs.pos + 1;
    if (rs.visible.empty()) return -1;
    if (rs.AtBOF()) return -2;
    if (rs.AtEOF()) return -3;
    return rs.pos + 1;
}

void ZVAdoRecordset::SetFilter(std::u16string expression) {
    auto& rs = Impl();
    rs.RequireOpen();
    rs.RefuseWhenStreaming(u"Filter");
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
    return rs.CurrentValueRef(rs.FieldIndex(index));
}

bool ZVAdoRecordset::TryGetFieldView(long index, zv::FieldView& view) const noexcept {
    // The hot path of the query cursor: a current row and a column in range
    // (a closed recordset has no columns).
    const zv::AdoRecordsetImpl* rs = m_impl.get();
    if (!rs || static_cast<std::size_t>(index) >= rs->columns.size() || rs->pos < 0 ||
        static_cast<std::size_t>(rs->pos) >= rs->visible.size() || rs->currentDeleted)
        return false;
    view = rs->rows.View(rs->visible[static_cast<std::size_t>(rs->pos)], static_cast<std::size_t>(index));
    return true;
}

zv::FieldView ZVAdoRecordset::GetFieldView(long index) const {
    zv::FieldView view;
    if (TryGetFieldView(index, view)) return view;
    auto& impl = Impl();  // fails as GetValueRef does
    return impl.CurrentView(impl.FieldIndex(index));
}

void ZVAdoRecordset::Delete(long affect) {
    auto& rs = Impl();
    rs.RequireOpen();
    if (affect != adAffectCurrent)
        zv::ThrowAdo(adErrFeatureNotAvailable, u"Only the current row can be deleted (adAffectCurrent).");
    rs.DeleteCurrent();
}

ZVAdoRecordset ZVAdoRecordset::NextRecordset(long* recordsAffected) {
    auto& rs = Impl();
    if (recordsAffected) *recordsAffected = -1;
    if (rs.stream) {
        // Streaming: the cursor moves on and the next recordset reads on from it.
        auto cursor = std::move(rs.stream);
        if (!rs.streamAdvanced) cursor->NextResult();
        rs.Clear();
        if (cursor->AtEnd()) return Null();
        auto impl = std::make_shared<zv::AdoRecordsetImpl>();
        impl->connection = rs.connection;
        impl->source = rs.source;
        impl->cursorType = rs.cursorType;
        impl->cursorTypeAsked = rs.cursorTypeAsked;
        impl->lockType = rs.lockType;
        impl->cursorLocation = rs.cursorLocation;
        if (cursor->HasResultSet()) {
            impl->StartStream(std::move(cursor));
        } else {
            if (recordsAffected) *recordsAffected = cursor->RowsAffected();
            impl->stream = std::move(cursor);  // a closed recordset for the count; the batch goes on from it
        }
        return ZVAdoRecordset(impl);
    }
    if (rs.nextFollowing >= rs.following.size()) {
        rs.Clear();
        return Null();
    }
    zv::ProviderResult next = std::move(rs.following[rs.nextFollowing++]);
    std::vector<zv::ProviderResult> rest(std::make_move_iterator(rs.following.begin() + static_cast<std::ptrdiff_t>(rs.nextFollowing)),
                                         std::make_move_iterator(rs.following.end()));
    if (recordsAffected) *recordsAffected = next.rowsAffected;
    next.following = std::move(rest);
    auto impl = zv::RecordsetFromResult(rs.connection, rs.source, adCmdText, std::move(next));
    impl->cursorType = rs.cursorType;
    impl->lockType = rs.lockType;
    impl->cursorLocation = rs.cursorLocation;
    rs.Clear();
    return ZVAdoRecordset(impl);
}

void ZVAdoRecordset::Update() {
    auto& rs = Impl();
    rs.RequireOpen();
    // Deletes are sent at once; there is nothing pending to complete.
}
