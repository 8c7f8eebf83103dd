#pragma once

// ZVAdoRecordset: a cursor over the rows of one result. A static cursor
// reads the whole result when the recordset opens; moving, counting, field
// access and filtering then happen in memory, and Delete removes the current
// row through the row deleter its opener sets. A forward-only, read-only
// recordset (Open with adOpenForwardOnly and adLockReadOnly, as ADO hosts
// open a result they read once) streams instead: rows are fetched in blocks as MoveNext reaches
// them and memory does not grow with the row count; moving back, MoveLast,
// RecordCount before the last row, Filter and Delete fail with
// adErrFeatureNotAvailable, and while it has rows pending the connection
// runs no other statement (FreeTDS allows one active result per
// connection) but fails it with a clear error. A counted reference: copies
// share the recordset.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdoConnection.h"
#include "ado/ZVAdoFields.h"
#include "ado/ZVFieldView.h"
#include "frame/ZVExport.h"

namespace zv {
class AdoRecordsetImpl;
struct ProviderResult;
}  // namespace zv

class ZVAdoCommand;

class ZV_EXPORT ZVAdoRecordset {
public:
    ZVAdoRecordset();  // a new, closed recordset
    static ZVAdoRecordset Null();
    bool IsNull() const { return !m_impl; }

    // Opens the source on the connection: a statement (adCmdText,
    // adCmdUnknown, adCmdStoredProc) or a table name (adCmdTable: "name",
    // "[schema].[name]" or "schema.name"). adOpenForwardOnly (given here or
    // by SetCursorType) with adLockReadOnly streams (see above), unless the
    // cursor location is adUseClient; every other cursor is a static client
    // cursor, which also supports Delete unless the lock type is
    // adLockReadOnly. Throws CZVComError when the recordset is already open
    // or the source fails.
    void Open(std::u16string source, const ZVAdoConnection& connection, long cursorType = adOpenUnspecified,
              long lockType = adLockUnspecified, long options = adCmdUnknown);
    // Opens the first result of a command with its parameters, as a static
    // client cursor (cursor type and lock type as above; it never streams).
    void Open(const ZVAdoCommand& command, long cursorType = adOpenUnspecified, long lockType = adLockUnspecified);
    void Close();
    long GetState() const;  // adStateOpen or adStateClosed

    void SetCursorType(long t);
    long GetCursorType() const;
    void SetCursorLocation(long l);
    long GetCursorLocation() const;
    void SetLockType(long l);
    long GetLockType() const;
    std::u16string GetSource() const;
    ZVAdoConnection GetActiveConnection() const;

    // Moving. MoveNext at EOF, MovePrevious at BOF and any move on a closed
    // recordset throw CZVComError. Move(n) moves n rows from the current one
    // (negative: backwards) and stops at BOF or EOF.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(long count);
    bool IsEOF() const;
    bool IsBOF() const;
    // Rows visible through the filter.
    long GetRecordCount() const;
    // 1-based position of the current row, or -2 at BOF, -3 at EOF.
    long GetAbsolutePosition() const;

    // Filter expression: comparisons of a field with a literal
    // (= < > <= >= <>, LIKE with * or % wildcards), joined with AND and OR,
    // with parentheses. Literals: 'text' (quote doubled), #date#
    // (yyyy-mm-dd or m/d/yyyy, a time may follow), numbers, TRUE, FALSE,
    // NULL (only with = and <>). Field names may be written [in brackets].
    // Text compares without regard to case.
    // An empty text or SetFilter(adFilterNone) clears it. Anything else
    // throws CZVComError(adErrInvalidArgument) with a description of what is
    // wrong, and leaves the previous filter in place. After setting a filter
    // the cursor is on the first visible row.
    void SetFilter(std::u16string expression);
    void SetFilter(long filterGroup);
    std::u16string GetFilter() const;

    ZVAdoFields GetFields() const;
    // The value of the field at a position in the current row, without
    // copying it: what GetFields().GetItem(index).GetValue() returns, valid
    // until the cursor moves or the recordset closes. Fails as that does.
    const ZVAdoValue& GetValueRef(long index) const;
    // The same field as a view into the recordset's storage, without making
    // a value: text and bytes point into it until the cursor moves or the
    // recordset closes. Fails as GetValueRef does.
    zv::FieldView GetFieldView(long index) const;
    // The same without throwing: false (view untouched) when there is no
    // current row or no field at that position.
    bool TryGetFieldView(long index, zv::FieldView& view) const noexcept;

    // What removes the current row from the table the result comes from:
    // the opener knows the table and builds and runs that statement (the
    // access layer writes none). Called by Delete while the row is current;
    // it stays for later Opens of this object until set again (an empty
    // function clears it).
    //
    //   rs.SetRowDeleter([&] { RunDeleteOfCurrentRow(); });
    void SetRowDeleter(std::function<void()> deleter);

    // Removes the current row (affect must be adAffectCurrent): runs the row
    // deleter, and when it returns, the row is gone from the recordset; the
    // cursor stays in place until the next move. A failure of the deleter
    // leaves the row in place and is passed on. Refused with
    // adErrFeatureNotAvailable on a forward-only recordset, on one opened
    // adLockReadOnly, and when no row deleter is set.
    void Delete(long affect = adAffectCurrent);
    // The next result of the batch that opened this recordset: a recordset
    // over its next result set, or a closed recordset for a later statement
    // that returned no rows but a row count (given in recordsAffected). This
    // recordset is closed. When the batch has no more results the null
    // reference comes back (IsNull() true) and recordsAffected is -1.
    //
    //   ZVAdoRecordset rs = conn.Execute(u"SELECT 1 AS a; SELECT 2 AS b");
    //   ZVAdoRecordset second = rs.NextRecordset();   // b = 2
    //   second.NextRecordset().IsNull();              // true
    ZVAdoRecordset NextRecordset(long* recordsAffected = nullptr);

    // Completes pending changes of the current row (a no-op after Delete).
    void Update();

    bool operator==(const ZVAdoRecordset& o) const { return m_impl == o.m_impl; }

    // Layer internals.
    explicit ZVAdoRecordset(std::shared_ptr<zv::AdoRecordsetImpl> impl);
    zv::AdoRecordsetImpl& Impl() const;

private:
    std::shared_ptr<zv::AdoRecordsetImpl> m_impl;
};
