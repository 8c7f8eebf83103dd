// Edits, updates, deletes and inserts a recordset's rows and writes their single-row statement texts.

#include "data/CZVMSSQLAzureRecordset.h"

#include <algorithm>
#include <utility>

#include "connection/CZVDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/ZVAccessErrors.h"
#include "data/ZVValueConversion.h"
#include "data/ZVWriteScopes.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVException.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "model/CZVFieldInfo.h"
#include "model/CZVIndexInfo.h"
#include "model/CZVTableInfo.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureTable.h"

namespace {

bool IsNumberParameter(DataTypeEnum t) {
    switch (t) {
    case adBoolean: case adInteger: case adTinyInt: case adSmallInt: case adBigInt:
    case adNumeric: case adDecimal: case adCurrency: case adDouble:
        return true;
    default:
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- helpers

CZVMSSQLAzureField* CZVMSSQLAzureRecordset::WriteField(int position) const {
    CZVMSSQLAzureField* field = m_pTable ? m_pTable->GetMSSQLField(position) : nullptr;
    if (!field) throw CZVMSSQLAzureException(zv::Format(u"The table has no column at position %d.", position), 0);
    return field;
}

const zv::RowTable& CZVMSSQLAzureRecordset::WriteTable(bool withKey) {
    if (!m_pTable || !m_pConnection) throw CZVMSSQLAzureException(u"The recordset is not open on a table.", 0);
    const int count = m_pTable->GetFieldCount();
    zv::RowTable t;
    if (CZVDatabaseConnectionInfo* settings = m_pConnection->GetDatabaseConnectionInfo())
        t.database = settings->GetDatabaseName();
    t.schema = m_pTable->GetEffectiveSchema();
    t.name = m_pTable->GetTableName();
    for (int i = 0; i < count; ++i) {
        CZVMSSQLAzureField* field = WriteField(i);
        zv::RowColumn c;
        c.name = field->GetFieldName();
        c.sqlType = field->GetSQLType();
        c.length = field->GetSQLLength();
        c.identity = field->GetAutoIncrement() != 0;
        c.computed = field->GetComputed() != 0;
        t.columns.push_back(std::move(c));
    }
    // Inserts need no key, and reading it builds the table's description.
    if (withKey) t.key = m_pTable->GetRowKeyPositions();
    m_WriteTable = std::move(t);
    return m_WriteTable;
}

void CZVMSSQLAzureRecordset::RequireRowBuffer() const {
    if (m_RowBuffer.size() != m_nFieldCount || !m_pTable || m_pTable->GetFieldCount() != static_cast<int>(m_nFieldCount))
        throw CZVMSSQLAzureException(u"The recordset's row does not match its table: open the table again.", 0);
}

void CZVMSSQLAzureRecordset::RunWrite(const std::u16string& sql, long* affected) {
    if (!m_pConnection || !m_pConnection->IsOpen())
        throw CZVMSSQLAzureException(u"The connection is not open: nothing was written.", 0);
    zv::AccessCall([&] { m_pConnection->GetMSSQL().Execute(sql, affected, adExecuteNoRecords); });
}

void CZVMSSQLAzureRecordset::RunSingleRow(const std::u16string& sql, const char16_t* what) {
    if (!m_pConnection || !m_pConnection->IsOpen())
        throw CZVMSSQLAzureException(u"The connection is not open: nothing was written.", 0);
    // The statement's own count, read right after it: the driver's count
    // is missing under SET NOCOUNT ON, and on a table with change-tracking
    // triggers it may be the count of a trigger's INSERT.
    std::u16string batch = sql;
    if (!batch.empty() && batch.back() == u';') batch.pop_back();
    batch += u";\nSELECT CAST(@@ROWCOUNT AS bigint)";
    const long affected = zv::AccessCall([&] {
        ZVAdoRecordset result = m_pConnection->GetMSSQL().Execute(batch, adCmdText);
        if (result.IsNull() || result.GetState() == adStateClosed || result.IsEOF()) return -1L;
        const ZVAdoValue& count = result.GetValueRef(0);
        return count.IsEmptyOrNull() ? -1L : static_cast<long>(count.ToInt64());
    });
    if (affected == 1) return;
    const std::u16string table = zv::TwoPartName(m_WriteTable);
    if (affected == 0)
        throw CZVMSSQLAzureException(
            zv::Format(u"The %s of a row of %s changed nothing: %s. Nothing was written; read the row again.", what,
                       table,
                       m_WriteTable.key.empty()
                           ? u"the row was changed or deleted since it was read, or several rows hold its values "
                             u"(the table has no key)"
                           : u"the row was changed or deleted since it was read"),
            0);
    if (affected < 0)
        throw CZVMSSQLAzureException(
            zv::Format(u"The server did not report how many rows the %s of %s changed.", what, table), 0);
    throw CZVMSSQLAzureException(zv::Format(u"The %s of %s changed %d rows instead of one.", what, table, affected), 0);
}

void CZVMSSQLAzureRecordset::SwitchIdentityInsert(bool on) {
    if (on == (m_nIdentityInsertOn != 0)) return;
    RunWrite(on ? zv::IdentityInsertOn(m_WriteTable) : zv::IdentityInsertOff(m_WriteTable), nullptr);
    m_nIdentityInsertOn = on ? 1 : 0;
}

// ---------------------------------------------------------------- modes

int CZVMSSQLAzureRecordset::IsEditMode() { return m_nEditMode != emRead ? 1 : 0; }

int CZVMSSQLAzureRecordset::Edit() {
    if (m_nEditMode != emRead) return 0;
    FreshRow();
    RequireRowBuffer();
    for (std::uint32_t i = 0; i < m_nFieldCount; ++i) m_AsRead[i] = *GetFieldValue(static_cast<int>(i));
    // Only what the host sets is written back: an unchanged column keeps
    // its stored value even where its text as read is not exact.
    m_Changed.assign(m_nFieldCount, false);
    m_nEditMode = emEdit;
    return 1;
}

void CZVMSSQLAzureRecordset::StartNewRow(CZVVariant* row) {
    RequireRowBuffer();
    m_Changed.clear();
    // The host selects each column it supplies; until then none is.
    for (std::uint32_t i = 0; i < m_nFieldCount; ++i) {
        CZVMSSQLAzureField* field = WriteField(static_cast<int>(i));
        field->GetFieldInfo()->SetSelected(0);
        row[i] = *field->GetDefault();
    }
}

int CZVMSSQLAzureRecordset::AddNew() {
    StartNewRow(m_RowBuffer.data());
    m_nEditMode = emAdd;
    return 1;
}

int CZVMSSQLAzureRecordset::AddBulk(CZVVariant* row) {
    if (!row) throw CZVMSSQLAzureException(u"AddBulk needs a row array.", 0);
    StartNewRow(row);
    m_nEditMode = emBulkAdd;
    return 1;
}

int CZVMSSQLAzureRecordset::DeleteRecord() {
    m_nEditMode = emDelete;
    try {
        UpdateDelete();
    } catch (...) {
        // Back to reading: in the delete mode GetFieldValue gives null, which
        // a host that goes on reading after the failure would dereference.
        m_nEditMode = emRead;
        throw;
    }
    m_nEditMode = emRead;
    return 1;
}

int CZVMSSQLAzureRecordset::Update(int apply) {
    if (!IsEditMode()) return 0;
    const std::int32_t mode = m_nEditMode;
    m_nEditMode = emRead;
    if (!apply) {
        // A discarded edit leaves no changed columns behind.
        m_Changed.clear();
        return 0;
    }
    m_TextCuts.clear();
    switch (mode) {
    case emEdit: UpdateEdit(); break;
    case emAdd: UpdateAddNewParam(); break;
    case emDelete: UpdateDelete(); break;
    case emBulkAdd: UpdateAddBulk(); break;
    default: return 0;
    }
    return 1;
}

// ---------------------------------------------------------------- update and delete

std::u16string CZVMSSQLAzureRecordset::getUpdateQuery() {
    RequireRowBuffer();
    zv::UpdateLiterals literals;
    const zv::UpdateText text = zv::BuildUpdate(WriteTable(), m_AsRead, m_RowBuffer, &literals, ChangedColumns());
    m_nApply = text.apply ? 1 : 0;
    m_AsReadLiterals = std::move(literals.asRead);
    m_NewValueLiterals = std::move(literals.newValue);
    return text.text;
}

std::vector<bool> CZVMSSQLAzureRecordset::ChangedColumns() const {
    // No flags outside an edit: every column, as the text of a row read.
    if (m_Changed.size() != m_nFieldCount) return {};
    return m_Changed;
}

void CZVMSSQLAzureRecordset::RequireIdentifiable(const zv::RowTable& table, const char16_t* what) {
    if (!table.key.empty()) return;
    for (const zv::RowColumn& c : table.columns)
        if (!c.computed && zv::IsComparable(c)) return;
    throw CZVMSSQLAzureException(
        zv::Format(u"A row of %s cannot be %s: the table has no key and no column whose value can be compared "
                   u"exactly (TEXT, NTEXT, IMAGE, XML and the like cannot), so the row cannot be told from others.",
                   zv::TwoPartName(table), what),
        0);
}

void CZVMSSQLAzureRecordset::UpdateEdit() {
    const std::u16string text = getUpdateQuery();
    if (!m_nApply) return;
    RequireIdentifiable(m_WriteTable, u"updated");
    try {
        RunSingleRow(text, u"UPDATE");
    } catch (...) {
        // Nothing was written: the row holds what was read.
        m_RowBuffer = m_AsRead;
        m_Changed.clear();
        throw;
    }
    // The row now holds what was written: a Delete or a second edit right
    // after finds it by these values.
    m_AsRead = m_RowBuffer;
    m_Changed.clear();
}

void CZVMSSQLAzureRecordset::DeleteCurrentRow() {
    RequireRowBuffer();
    const zv::RowTable& table = WriteTable();
    RequireIdentifiable(table, u"deleted");
    RunSingleRow(zv::BuildDelete(table, m_AsRead).runText, u"DELETE");
}

void CZVMSSQLAzureRecordset::UpdateDelete() {
    RequireRecordset();
    // The result removes its current row through DeleteCurrentRow (set as
    // its row deleter when it opened): by the table's key and every
    // comparable value, exactly one row.
    zv::AccessCall([&] {
        m_Recordset.Delete(adAffectCurrent);
        m_Recordset.Update();
    });
}

// ---------------------------------------------------------------- single inserts

DataTypeEnum CZVMSSQLAzureRecordset::SetParameterType(ZVAdoParameter& parameter, CZVField* column) const {
    const std::u16string t = zv::BareTypeName(column->GetSQLType());
    struct Entry {
        const char16_t* name;
        DataTypeEnum type;
    };
    // MONEY travels as currency, not as a double that cannot hold every
    // amount; XML and the types not listed (datetimeoffset, geography,
    // hierarchyid ...) as wide text that the server converts.
    static const Entry kTypes[] = {
        {u"BIT", adBoolean},         {u"INT", adInteger},         {u"TINYINT", adTinyInt},
        {u"SMALLINT", adSmallInt},   {u"BIGINT", adBigInt},       {u"NUMERIC", adNumeric},
        {u"DECIMAL", adDecimal},     {u"MONEY", adCurrency},      {u"SMALLMONEY", adCurrency},
        {u"FLOAT", adDouble},        {u"REAL", adDouble},         {u"DATETIME", adVarChar},
        {u"DATE", adVarChar},        {u"DATETIME2", adDate},      {u"SMALLDATETIME", adDate},
        {u"TIME", adDBTime},         {u"TIMESTAMP", adDBTimeStamp}, {u"CHAR", adChar},
        {u"UNIQUEIDENTIFIER", adChar}, {u"NCHAR", adWChar},       {u"VARCHAR", adVarChar},
        {u"NVARCHAR", adVarWChar},   {u"TEXT", adBSTR},           {u"NTEXT", adBSTR},
        {u"XML", adLongVarWChar},    {u"BINARY", adBinary},       {u"IMAGE", adLongVarBinary},
        {u"VARBINARY", adLongVarBinary}, {u"VARBINARY(MAX)", adLongVarBinary}, {u"SQL_VARIANT", adVariant},
        {u"GEOMETRY", adVarChar},
    };
    DataTypeEnum type = adVarWChar;
    for (const Entry& e : kTypes)
        if (t == e.name) type = e.type;
    parameter.SetType(type);
    return type;
}

namespace {

// The access-layer value of a row value for a parameter of that type.
ZVAdoValue ParameterValue(CZVVariant* value, CZVField* column, DataTypeEnum type) {
    // NULL is NULL, also for a NOT NULL column: the server reports the
    // violation instead of storing a 0 nobody wrote.
    if (!value || value->IsNull()) return ZVAdoValue::Null();
    if (value->GetType() == dtBinary && !zv::HoldsText(*value)) {
        int length = 0;
        const unsigned char* bytes = value->GetBinary(length);
        return ZVAdoValue::FromBytes(bytes, static_cast<std::size_t>(length > 0 ? length : 0));
    }
    // Exact: 64-bit integers and decimals are never read through a double.
    if (IsNumberParameter(type)) return zv::VariantToAdoValue(*value, column->GetSQLType());
    return ZVAdoValue(value->GetStringValue());
}

}  // namespace

void CZVMSSQLAzureRecordset::CreateParametr(ZVAdoParameter& parameter, CZVVariant* value, CZVField* column) const {
    parameter.SetDirection(adParamInput);
    const DataTypeEnum type = SetParameterType(parameter, column);
    if (type == adNumeric || type == adDecimal) {
        parameter.SetPrecision(static_cast<std::uint8_t>(column->GetSQLLength()));
        parameter.SetNumericScale(static_cast<std::uint8_t>(column->GetSQLScale()));
    }
    ZVAdoValue v = ParameterValue(value, column, type);
    long size = 10;
    if (v.IsByteArray()) size = static_cast<long>(v.BytesRef().size());
    else if (v.Type() == VT_BSTR) size = std::max(static_cast<long>(v.StringRef().size()), column->GetSQLLength());
    parameter.SetSize(size);
    parameter.SetValue(std::move(v));
}

void CZVMSSQLAzureRecordset::SetIdentityInsertOFF() {
    if (m_nIdentityInsertOn != 1) return;
    m_nIdentityInsertOn = 0;
    m_nInsertPrepared = 0;
    RunWrite(zv::IdentityInsertOff(m_WriteTable), nullptr);
}

void CZVMSSQLAzureRecordset::ReleaseInsertCommand() {
    m_InsertParameters.clear();
    m_InsertCommand = ZVAdoCommand::Null();
    m_nParametersPrepared = 0;
    m_InsertShape.clear();
}

void CZVMSSQLAzureRecordset::UpdateAddNewParam() {
    RequireRowBuffer();
    const zv::RowTable& table = WriteTable(false);
    // Every row decides for itself: a row with an identity value after rows
    // without one switches IDENTITY_INSERT on, and the next row without one
    // does not inherit it.
    const bool identity = IsIncrement() != 0;
    m_strIdentityInsert = identity ? zv::IdentityInsertOnText(table) : std::u16string();
    std::vector<int> columns;
    for (std::uint32_t i = 0; i < m_nFieldCount; ++i) {
        const zv::RowColumn& c = table.columns[i];
        if (zv::IsWritable(c) && (!c.identity || !m_RowBuffer[i].IsNull()) &&
            WriteField(static_cast<int>(i))->GetFieldInfo()->GetSelected())
            columns.push_back(static_cast<int>(i));
    }
    zv::ScopeCloser identityOff([&] { SetIdentityInsertOFF(); });
    try {
        if (identity) SwitchIdentityInsert(true);
        m_nInsertPrepared = 1;
        // The statement follows the columns this row supplies: a row that
        // supplies other columns than the row before gets its own statement.
        if (!m_nParametersPrepared || columns != m_InsertShape) {
            ReleaseInsertCommand();
            zv::AccessCall([&] {
                ZVAdoCommand command;
                command.SetActiveConnection(m_pConnection->GetMSSQL());
                command.SetCommandText(zv::BuildParamInsert(table, columns));
                ZVAdoParameters parameters = command.GetParameters();
                for (int i : columns) {
                    ZVAdoParameter p;
                    SetParameterType(p, WriteField(i));
                    parameters.Append(p);
                    m_InsertParameters.push_back(p);
                }
                m_InsertCommand = command;
            });
            m_InsertShape = columns;
        }
        zv::AccessCall([&] {
            for (std::size_t k = 0; k < columns.size(); ++k)
                CreateParametr(m_InsertParameters[k], &m_RowBuffer[static_cast<std::size_t>(columns[k])],
                               WriteField(columns[k]));
            m_InsertCommand.Execute(nullptr, adExecuteNoRecords);
        });
        m_nParametersPrepared = 1;
        m_nApply = 1;
    } catch (...) {
        ReleaseInsertCommand();
        throw;
    }
    identityOff.Close();
}

void CZVMSSQLAzureRecordset::UpdateAddNew() {
    // The literal form of the single insert: the row buffer as one bulk row.
    std::vector<CZVVariant*> saved = std::move(m_BulkRows);
    m_BulkRows = {m_RowBuffer.data()};
    try {
        UpdateAddBulk();
    } catch (...) {
        m_BulkRows = std::move(saved);
        throw;
    }
    m_BulkRows = std::move(saved);
}


// ---------------------------------------------------------------- bulk inserts

std::vector<const CZVVariant*> CZVMSSQLAzureRecordset::BulkRowsToWrite() const {
    std::vector<const CZVVariant*> rows;
    for (CZVVariant* row : m_BulkRows) {
        if (!row) throw CZVMSSQLAzureException(u"A bulk row is missing (null array).", 0);
        rows.push_back(row);
    }
    return rows;
}

std::vector<bool> CZVMSSQLAzureRecordset::SuppliedColumns() const {
    // A host that selects the columns it fills leaves the others to their
    // server defaults (newid(), sequences ...); with none selected every
    // column is written.
    std::vector<bool> supplied(m_nFieldCount);
    bool anySelected = false;
    for (std::uint32_t i = 0; i < m_nFieldCount; ++i)
        anySelected |= supplied[i] = WriteField(static_cast<int>(i))->GetFieldInfo()->GetSelected() != 0;
    if (!anySelected) supplied.clear();
    return supplied;
}

template <class Work>
void CZVMSSQLAzureRecordset::WithIdentityInsertOffAfter(Work&& work) {
    // IDENTITY_INSERT goes off on every path: left on, it would refuse the
    // next insert without an identity value on this connection.
    zv::ScopeCloser off([&] { SetIdentityInsertOFF(); });
    work();
    off.Close();
}

void CZVMSSQLAzureRecordset::UpdateAddBulk() {
    RequireRowBuffer();
    const zv::RowTable& table = WriteTable(false);
    m_nApply = 0;
    m_strIdentityInsert.clear();
    const std::vector<const CZVVariant*> rows = BulkRowsToWrite();
    if (UpdateAddBulkCopy(rows)) return;
    const std::vector<zv::BulkText> texts =
        zv::BuildBulkInsert(table, rows, &m_TextCuts, SuppliedColumns(), m_nBulkValuesRows);
    // One statement is all or nothing by itself. Rows that need several
    // (identity values in some rows only) go in one transaction, unless the
    // host has one open, so that a refused statement leaves none of them.
    zv::TransactionScope transaction(m_pConnection->GetMSSQL(), texts.size() > 1);
    try {
        WithIdentityInsertOffAfter([&] {
            for (const zv::BulkText& text : texts) {
                SwitchIdentityInsert(text.identityInsert);
                if (text.identityInsert) m_strIdentityInsert = zv::IdentityInsertOnText(table);
                RunWrite(text.text, nullptr);
                m_nApply = 1;
            }
        });
        transaction.Commit();
    } catch (...) {
        m_nApply = 0;
        throw;
    }
}

// The bulk rows through the prepared INSERT with one parameter set per row,
// all sets in one call. Unlike the one bulk statement, a set the server
// refuses does not stop the others: the rows of the other sets are written
// and the failure names the refused ones.
void CZVMSSQLAzureRecordset::UpdateAddBulkParam() {
    RequireRowBuffer();
    const zv::RowTable& table = WriteTable(false);
    m_nApply = 0;
    m_strIdentityInsert.clear();
    const std::vector<const CZVVariant*> rows = BulkRowsToWrite();
    const std::vector<zv::BulkRun> runs = zv::BulkRuns(table, rows, SuppliedColumns());
    WithIdentityInsertOffAfter([&] {
        CZVVariant scratch;
        for (const zv::BulkRun& run : runs) {
            SwitchIdentityInsert(run.identityInsert);
            if (run.identityInsert) m_strIdentityInsert = zv::IdentityInsertOnText(table);
            const std::u16string sql = zv::BuildParamInsert(table, run.columns);
            if (run.columns.empty()) {
                RunWrite(sql, nullptr);
                m_nApply = 1;
                continue;
            }
            std::vector<DataTypeEnum> types;
            std::vector<std::vector<ZVAdoValue>> sets(run.rowCount);
            ZVAdoCommand command;
            zv::AccessCall([&] {
                command.SetActiveConnection(m_pConnection->GetMSSQL());
                command.SetCommandText(sql);
                ZVAdoParameters parameters = command.GetParameters();
                for (int i : run.columns) {
                    ZVAdoParameter p;
                    types.push_back(SetParameterType(p, WriteField(i)));
                    parameters.Append(p);
                }
            });
            for (std::size_t r = 0; r < run.rowCount; ++r) {
                sets[r].reserve(run.columns.size());
                for (std::size_t k = 0; k < run.columns.size(); ++k) {
                    const int i = run.columns[k];
                    zv::TextCut cut{run.firstRow + r, i};
                    CZVVariant value = zv::WrittenValue(rows[run.firstRow + r][i], table.columns[i], scratch, cut);
                    if (cut.length) m_TextCuts.push_back(cut);
                    sets[r].push_back(ParameterValue(&value, WriteField(i), types[k]));
                }
            }
            const ZVAdoArrayResult result = zv::AccessCall([&] { return command.ExecuteArray(sets); });
            m_nApply = 1;
            if (result.error != S_OK) {
                std::u16string refused;
                for (std::size_t r = 0; r < result.status.size(); ++r)
                    if (result.status[r] != zv::ParamSetStatus::kSucceeded)
                        refused += (refused.empty() ? u"" : u", ") + zv::Format(u"%d", run.firstRow + r);
                throw CZVMSSQLAzureException(
                    zv::Format(u"The server refused the bulk rows at positions %s (counted from 0) of %s: %s", refused,
                               zv::TwoPartName(table),
                               result.errorText),
                    0);
            }
        }
    });
}

// ---------------------------------------------------------------- diff texts

std::u16string CZVMSSQLAzureRecordset::getDiffQuery(QUERY_TYPE kind) {
    if (m_nEditMode == emRead) FreshRow();
    switch (kind) {
    case qtInsert: return zv::BuildInsertDiff(WriteTable(false), m_RowBuffer, !m_strIdentityInsert.empty());
    case qtUpdate: return getUpdateQuery();
    case qtDelete: return zv::BuildDeleteDiff(WriteTable(), m_RowBuffer);
    case qtUnUpdate:
        return zv::BuildUnUpdateDiff(WriteTable(), zv::UpdateLiterals{m_AsReadLiterals, m_NewValueLiterals});
    default: return std::u16string();
    }
}
