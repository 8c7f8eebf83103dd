// Opens a table's rows (whole, filtered or page by page on its key), moves through them and reads and stores column values.
#include "data/CZVMSSQLAzureRecordset.h"

#include <utility>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/ZVAccessErrors.h"
#include "data/ZVValueConversion.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureFilterInfo.h"
#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "model/CZVIndexInfo.h"
#include "model/CZVTableInfo.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureTable.h"

namespace {

// The name the server knows a column by: its source name, else its name.
std::u16string ColumnName(CZVFieldInfo* info) {
    std::u16string name = info->GetSrcName();
    return name.empty() ? info->GetName() : name;
}

// The key a page is ordered by: a one-column primary key or unique index
// when the table has one (the server seeks on it with one comparison),
// else the row key (primary key, else first unique index).
CZVIndexInfo* PagingIndex(CZVTableInfo* info) {
    for (CZVIndexInfo* index : info->indexes)
        if ((index->GetPrimaryKey() || index->GetUnique()) && index->fields.GetCount() <= 1) return index;
    return info->GetRowKeyIndex();
}

// A parameter carrying a value as it was read: its own type, so a FLOAT
// key goes as the double it is and a text as the text.
ZVAdoParameter ParameterOf(const ZVAdoValue& value) {
    DataTypeEnum type = adVarWChar;
    switch (value.Type()) {
    case VT_R8: type = adDouble; break;
    case VT_R4: type = adSingle; break;
    case VT_I8: case VT_UI4: case VT_UI8: type = adBigInt; break;
    case VT_I1: case VT_I2: case VT_I4: case VT_INT: case VT_UI1: case VT_UI2: case VT_UINT: type = adInteger; break;
    case VT_BOOL: type = adBoolean; break;
    case VT_CY: type = adCurrency; break;
    case VT_DECIMAL: type = adDecimal; break;
    case VT_DATE: type = adDBTimeStamp; break;
    default:
        if (value.IsByteArray()) type = adVarBinary;
        break;
    }
    return ZVAdoParameter(u"", type, adParamInput, 0, value);
}

// A filter's own SQL text goes into the statement as one condition, so it
// must be one: "1=1); DROP TABLE t; --" or a comment that swallows the
// rest of the statement are refused. Quoted texts and names may hold
// anything.
void CheckConditionText(const std::u16string& text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = text[i++];
        std::u16string quoted;
        bool closed = true;
        if (c == u'\'') closed = zv::ReadQuoted(text, i, u'\'', quoted);
        else if (c == u'"') closed = zv::ReadQuoted(text, i, u'"', quoted);
        else if (c == u'[') closed = zv::ReadQuoted(text, i, u']', quoted);
        else if (c == u'(') ++depth;
        else if (c == u')') --depth;
        const bool comment = (c == u'-' || c == u'/') && i < text.size() && text[i] == (c == u'-' ? u'-' : u'*');
        if (!closed || depth < 0 || c == u';' || comment)
            throw CZVMSSQLAzureException(
                zv::Format(u"The filter's SQL text is not a single condition: %s", text), 0);
    }
    if (depth != 0)
        throw CZVMSSQLAzureException(zv::Format(u"The filter's SQL text is not a single condition: %s", text), 0);
}

}  // namespace

CZVMSSQLAzureRecordset::CZVMSSQLAzureRecordset() = default;

CZVMSSQLAzureRecordset::~CZVMSSQLAzureRecordset() {
    try {
        if (!m_Recordset.IsNull() && m_Recordset.GetState() != adStateClosed) m_Recordset.Close();
    } catch (const CZVComError&) {
        // The session may be gone already; nothing is left to release.
    }
}

// ---------------------------------------------------------------- helpers

void CZVMSSQLAzureRecordset::RequireRecordset() const {
    if (m_Recordset.IsNull()) throw CZVMSSQLAzureException(u"The recordset has no result object (invalid pointer).", 0);
}

bool CZVMSSQLAzureRecordset::AtEnd() {
    RequireRecordset();
    return zv::AccessCall([&] { return m_Recordset.GetState() == adStateClosed || m_Recordset.IsEOF(); });
}

long CZVMSSQLAzureRecordset::RowCount() {
    // A statement without a result set leaves the result closed: no rows.
    return zv::AccessCall(
        [&] { return m_Recordset.GetState() == adStateClosed ? 0L : static_cast<long>(m_Recordset.GetRecordCount()); });
}

CZVMSSQLAzureTable* CZVMSSQLAzureRecordset::TableOf(CZVTable* table) const {
    auto* sqlTable = dynamic_cast<CZVMSSQLAzureTable*>(table);
    if (!sqlTable) throw CZVMSSQLAzureException(u"The recordset needs a SQL Server table object.", 0);
    if (!sqlTable->GetMSSQLConnection()) throw CZVMSSQLAzureException(u"The table has no connection.", 0);
    return sqlTable;
}

std::u16string CZVMSSQLAzureRecordset::WhereOf(CZVMSSQLAzureFilterInfo* filter) const {
    if (!filter) return std::u16string();
    // Either text goes in parentheses: "a = 1 OR b = 2" must stay one
    // condition when the page's key condition is joined with AND.
    if (filter->GetUseSQLQuery() && !filter->GetSQLQuery().empty()) {
        const std::u16string text = filter->GetSQLQuery();
        CheckConditionText(text);
        return u"(" + text + u")";
    }
    if (filter->GetItemCount() > 0) return u"(" + filter->BuildQuery() + u")";
    return std::u16string();
}

void CZVMSSQLAzureRecordset::OpenStatement(const std::u16string& statement, long options,
                                           const std::vector<ZVAdoValue>& parameters) {
    RequireRecordset();
    m_bStream = m_bRowStale = false;
    m_strStatement = statement;
    zv::AccessCall([&] {
        if (m_Recordset.GetState() != adStateClosed) m_Recordset.Close();
        if (parameters.empty()) {
            m_Recordset.Open(statement, m_pConnection->GetMSSQL(), adOpenKeyset, adLockOptimistic, options);
        } else {
            // The pages after the first share one statement: prepared once,
            // run again with the next page's key values.
            const ZVAdoConnection session = m_pConnection->GetMSSQL();
            bool same = !m_PageCommand.IsNull() && m_PageCommand.GetActiveConnection() == session &&
                        m_PageCommand.GetCommandText() == statement && m_PageParameters.size() == parameters.size();
            for (std::size_t i = 0; same && i < parameters.size(); ++i)
                same = m_PageParameters[i].GetType() == ParameterOf(parameters[i]).GetType();
            if (same) {
                for (std::size_t i = 0; i < parameters.size(); ++i) m_PageParameters[i].SetValue(parameters[i]);
            } else {
                m_PageCommand = ZVAdoCommand();
                m_PageCommand.SetActiveConnection(session);
                m_PageCommand.SetCommandText(statement);
                m_PageParameters.clear();
                ZVAdoParameters list = m_PageCommand.GetParameters();
                for (const ZVAdoValue& value : parameters) {
                    m_PageParameters.push_back(ParameterOf(value));
                    list.Append(m_PageParameters.back());
                }
            }
            m_Recordset.Open(m_PageCommand, adOpenKeyset, adLockOptimistic);
        }
        // The row a Delete removes is found by the table's key and values,
        // through the data layer's own statement.
        m_Recordset.SetRowDeleter([this] { DeleteCurrentRow(); });
    });
}

void CZVMSSQLAzureRecordset::RebuildArrays(bool fromLiveColumns, bool readRow) {
    const int count = m_pTable->GetFieldCount();
    m_nFieldCount = static_cast<std::uint32_t>(count < 0 ? 0 : count);
    m_RowBuffer.assign(m_nFieldCount, CZVVariant());
    m_AsRead.assign(m_nFieldCount, CZVVariant());
    m_DataTypes.assign(m_nFieldCount, dtNone);
    m_SQLTypes.assign(m_nFieldCount, std::u16string());
    m_ColumnKinds.assign(m_nFieldCount, ckPlain);
    m_AsReadLiterals.assign(m_nFieldCount, std::u16string());
    m_NewValueLiterals.assign(m_nFieldCount, std::u16string());
    for (std::uint32_t i = 0; i < m_nFieldCount; ++i) {
        CZVMSSQLAzureField* field = m_pTable->GetMSSQLField(static_cast<int>(i));
        if (!field) continue;
        CZVFieldInfo* info = field->GetFieldInfo();
        m_SQLTypes[i] = fromLiveColumns ? field->GetSQLType() : info->GetSQLType();
        m_DataTypes[i] = fromLiveColumns ? info->GetDataType() : CZVMSSQLAzureFieldInfo::GetDataType(m_SQLTypes[i]);
        if (zv::EqualsNoCase(m_SQLTypes[i], u"timestamp")) m_ColumnKinds[i] = ckRowVersion;
        else if (zv::EqualsNoCase(m_SQLTypes[i], u"datetime")) m_ColumnKinds[i] = ckDateTime;
        if (readRow) {
            ReadColumn(static_cast<int>(i), m_RowBuffer[i]);
            m_AsRead[i] = m_RowBuffer[i];
        } else {
            m_RowBuffer[i].SetType(m_DataTypes[i]);
            m_AsRead[i] = m_RowBuffer[i];
        }
    }
}

void CZVMSSQLAzureRecordset::ReadColumn(int position, CZVVariant& out) {
    if (AtEnd()) {
        out = CZVVariant();
        out.SetType(m_DataTypes[static_cast<std::size_t>(position)]);
        return;
    }
    zv::AccessCall([&] {
        // Read in place from the result's storage: no value is made first.
        const zv::FieldView value = m_Recordset.GetFieldView(position);
        switch (m_ColumnKinds[static_cast<std::size_t>(position)]) {
        case ckRowVersion: zv::RowVersionToVariant(value, out); break;
        case ckDateTime:
            zv::AdoValueToVariant(value, out);
            zv::DropZeroMilliseconds(out);
            break;
        default: zv::AdoValueToVariant(value, out); break;
        }
    });
    out.SetType(m_DataTypes[static_cast<std::size_t>(position)]);
}

void CZVMSSQLAzureRecordset::FreshRow() {
    if (!m_bRowStale) return;
    m_bRowStale = false;
    ReloadRow();
}

void CZVMSSQLAzureRecordset::ReloadRow() {
    m_bRowStale = false;
    if (m_RowBuffer.size() != m_nFieldCount) return;
    for (std::uint32_t i = 0; i < m_nFieldCount; ++i) {
        ReadColumn(static_cast<int>(i), m_RowBuffer[i]);
        m_AsRead[i] = m_RowBuffer[i];
    }
}

// ---------------------------------------------------------------- opening

void CZVMSSQLAzureRecordset::Create(CZVMSSQLAzureTable* table, int reopenMode) {
    m_pTable = TableOf(table);
    m_pConnection = m_pTable->GetMSSQLConnection();
    m_nReopenMode = reopenMode;
    // The schema defaults to dbo here as in the other openings: "[].[t]"
    // names no table. The statement is the data layer's own, as every
    // other row statement.
    zv::TableSelect query;
    query.columns = u"*";
    query.from = m_pTable->GetQualifiedName();
    OpenStatement(zv::BuildTableSelect(query), adCmdText);
    RebuildArrays(true, true);
}

void CZVMSSQLAzureRecordset::Create(CZVMSSQLAzureTable* table, CZVMSSQLAzureFilterInfo* filter, int counted) {
    m_pTable = TableOf(table);
    m_pConnection = m_pTable->GetMSSQLConnection();
    zv::TableSelect query;
    query.columns = counted ? u"count(*)" : u"*";
    query.from = m_pTable->GetQualifiedName();
    query.where = WhereOf(filter);
    // A count has no order (ORDER BY beside count(*) is an error).
    const std::u16string sort = counted ? std::u16string() : SortColumnName();
    if (!sort.empty()) query.order.push_back({sort, m_nSortAscending != 0});
    const std::u16string statement = zv::BuildTableSelect(query);
    OpenStatement(statement, adCmdText);
    if (counted) {
        // The result is the count alone; the row buffer holds empty values of
        // the table's columns.
        m_nTotalRows = zv::AccessCall([&] {
            std::int32_t n = 0;
            if (!m_Recordset.IsEOF()) n = static_cast<std::int32_t>(m_Recordset.GetValueRef(0).ToInt64());
            m_Recordset.Close();
            return n;
        });
        RebuildArrays(false, false);
        return;
    }
    m_nTotalRows = static_cast<std::int32_t>(RowCount());
    RebuildArrays(false, true);
}

void CZVMSSQLAzureRecordset::SetQuantizationParameters(unsigned int pageSize) {
    m_nQuantSize = pageSize == 0 ? 1 : pageSize;
}

std::u16string CZVMSSQLAzureRecordset::getFieldsString(CZVMSSQLAzureTable* table) {
    std::u16string list;
    bool plain = true;
    const int count = table->GetFieldCount();
    for (int i = 0; i < count; ++i) {
        CZVMSSQLAzureField* field = table->GetMSSQLField(i);
        if (!field) continue;
        CZVFieldInfo* info = field->GetFieldInfo();
        const std::u16string name = zv::EscapeBracketName(ColumnName(info));
        const std::u16string type = info->GetSQLType();
        if (!list.empty()) list += u", ";
        if (zv::EqualsNoCase(type, u"geometry")) {
            // Named, so that the column is found by name like the others.
            list += zv::Format(u"[%s].STAsText() AS [%s]", name, name);
            plain = false;
        } else if (zv::EqualsNoCase(type, u"datetime")) {
            list += zv::Format(u"convert(varchar(30),[%s],121) AS [%s]", name, name);
            plain = false;
        } else {
            list += u"[" + name + u"]";
        }
    }
    return plain ? std::u16string(u"*") : list;
}

void CZVMSSQLAzureRecordset::ChoosePagingKey() {
    m_PagingKey.clear();
    m_KeyParts.clear();
    m_PagingColumns.clear();
    m_LastKeyValues.clear();
    m_LastKeyParameters.clear();
    m_nCompositeKey = 1;
    CZVTableInfo* info = m_pTable->GetTableInfo();
    CZVIndexInfo* index = info ? PagingIndex(info) : nullptr;
    if (!index) return;
    for (CZVIndexFieldInfo* column : index->fields) {
        CZVFieldInfo* field = info->GetFieldByName(column->GetFieldName());
        if (!field) continue;
        KeyPart part;
        part.name = field->GetName();
        part.sqlType = field->GetSQLType();
        part.position = m_pTable->GetFieldIndexByName(part.name);
        if (part.position < 0) continue;
        m_KeyParts.push_back(std::move(part));
    }
    if (m_KeyParts.empty()) return;
    m_nCompositeKey = m_KeyParts.size() > 1 ? 1 : 0;
    std::u16string expression;
    for (const KeyPart& part : m_KeyParts) {
        m_PagingColumns.push_back(part.name);
        if (m_nCompositeKey) expression += (expression.empty() ? u"[" : u", [") + zv::EscapeBracketName(part.name) + u"]";
    }
    // A single key is kept by its bare name, a composite one by its column list.
    m_PagingKey[m_nCompositeKey ? expression : m_KeyParts.front().name] = std::u16string();
}

std::u16string CZVMSSQLAzureRecordset::SortColumnName() {
    const bool sorted = m_nSortColumn >= 0 && m_nSortColumn < m_pTable->GetFieldCount();
    return sorted ? m_pTable->GetFieldName(m_nSortColumn) : std::u16string();
}

std::vector<CZVMSSQLAzureRecordset::KeyPart> CZVMSSQLAzureRecordset::PageOrder() {
    std::vector<KeyPart> order;
    const bool sorted = m_nSortColumn >= 0 && m_nSortColumn < m_pTable->GetFieldCount();
    if (sorted) {
        KeyPart sort;
        sort.position = m_nSortColumn;
        sort.name = m_pTable->GetFieldName(m_nSortColumn);
        if (CZVMSSQLAzureField* field = m_pTable->GetMSSQLField(m_nSortColumn))
            sort.sqlType = field->GetFieldInfo()->GetSQLType();
        sort.ascending = m_nSortAscending != 0;
        order.push_back(std::move(sort));
    }
    for (const KeyPart& part : m_KeyParts)
        if (!sorted || part.position != m_nSortColumn) order.push_back(part);
    return order;
}

int CZVMSSQLAzureRecordset::GetNextRecordset(CZVTable* table, CZVFilterInfo* filter, int paged) {
    m_pTable = TableOf(table);
    m_pConnection = m_pTable->GetMSSQLConnection();
    m_nRowsSinceKey = 0;
    // Without a result object nothing can be read: saying "finished" would
    // pass an unread table for an empty one.
    RequireRecordset();
    auto* sqlFilter = dynamic_cast<CZVMSSQLAzureFilterInfo*>(filter);
    if (filter && !sqlFilter) throw CZVMSSQLAzureException(u"The filter is not a SQL Server filter.", 0);

    const std::u16string columns = getFieldsString(m_pTable);
    const std::u16string from = m_pTable->GetQualifiedName();
    const std::u16string where = WhereOf(sqlFilter);

    bool page = false;
    std::u16string statement;
    std::vector<ZVAdoValue> parameters;
    if (paged) {
        // A key belongs to its table: a recordset moved to another table
        // chooses again.
        if (!m_nPagingKeySetUp || m_pPagedTable != m_pTable) {
            m_pPagedTable = m_pTable;
            ChoosePagingKey();
            m_nPagingKeySetUp = 1;
        }
        if (!m_PagingKey.empty()) {
            page = true;
            zv::PageQuery query;
            query.columns = columns;
            query.from = from;
            query.where = where;
            query.pageSize = m_nQuantSize;
            for (const KeyPart& part : PageOrder()) query.order.push_back({part.name, part.ascending});
            for (const ZVAdoValue& value : m_LastKeyParameters) query.lastIsNull.push_back(value.IsEmptyOrNull());
            const zv::PageSelect select = zv::BuildPageSelect(query);
            statement = select.text;
            for (int part : select.parameters) parameters.push_back(m_LastKeyParameters[static_cast<std::size_t>(part)]);
        }
    }
    if (!page) {
        zv::TableSelect query{columns, from, where, {}};
        const std::u16string sort = SortColumnName();
        if (!sort.empty()) query.order.push_back({sort, m_nSortAscending != 0});
        statement = zv::BuildTableSelect(query);
    }

    OpenStatement(statement, adCmdText, parameters);
    const long n = RowCount();
    RebuildArrays(false, true);
    if (page) {
        m_nRowsSinceKey = 0;
        if (!AtEnd()) {
            // The first row is the current one.
            m_nRowsSinceKey = 1;
            if (m_nRowsSinceKey >= static_cast<std::int32_t>(m_nQuantSize)) RecordPagingKey();
        }
        return n >= static_cast<long>(m_nQuantSize) ? 1 : 0;
    }
    m_nTotalRows = static_cast<std::int32_t>(n);
    return 0;
}

void CZVMSSQLAzureRecordset::CreateStream(CZVMSSQLAzureTable* table) {
    m_pTable = TableOf(table);
    m_pConnection = m_pTable->GetMSSQLConnection();
    RequireRecordset();
    // The paging key gives the order; no page is recorded.
    m_pPagedTable = m_pTable;
    ChoosePagingKey();
    m_nPagingKeySetUp = 0;
    zv::TableSelect query{getFieldsString(m_pTable), m_pTable->GetQualifiedName(), u"", {}};
    for (const KeyPart& part : PageOrder()) query.order.push_back({part.name, part.ascending});
    m_strStatement = zv::BuildTableSelect(query);
    // Forward-only and read-only: rows arrive as they are fetched and none
    // is deleted through this result.
    zv::AccessCall([&] {
        if (m_Recordset.GetState() != adStateClosed) m_Recordset.Close();
        m_Recordset.Open(m_strStatement, m_pConnection->GetMSSQL(), adOpenForwardOnly, adLockReadOnly, adCmdText);
    });
    m_nTotalRows = -1;
    RebuildArrays(false, true);
    m_bStream = true;
}

void CZVMSSQLAzureRecordset::RecordPagingKey() {
    const std::vector<KeyPart> parts = PageOrder();
    m_LastKeyValues.clear();
    m_LastKeyParameters.clear();
    std::u16string text;
    for (const KeyPart& part : parts) {
        CZVVariant& value = m_RowBuffer[static_cast<std::size_t>(part.position)];
        m_LastKeyValues.push_back(value);
        // The value as the driver gave it: the next page compares with it
        // exactly, not with its text.
        m_LastKeyParameters.push_back(zv::AccessCall([&] { return m_Recordset.GetValueRef(part.position); }));
        text += (text.empty() ? u"" : u"_") + value.GetStringValue();
    }
    if (!m_PagingKey.empty()) m_PagingKey.begin()->second = text;
    m_nRowsSinceKey = 0;
}

int CZVMSSQLAzureRecordset::SetSort(int position, int ascending) {
    const bool valid = m_pTable && position >= 0 && position < m_pTable->GetFieldCount();
    if (!m_pConnection) {
        m_nSortColumn = valid ? position : -1;
        m_nSortAscending = ascending;
        return 1;
    }
    m_nSortAscending = ascending;
    if (!valid) return 0;
    m_nSortColumn = position;
    // Keys recorded in the old order mean nothing in the new one: paging
    // starts again from the first row.
    m_LastKeyValues.clear();
    m_LastKeyParameters.clear();
    if (!m_PagingKey.empty()) m_PagingKey.begin()->second.clear();
    Create(m_pTable, 1);
    return 1;
}

int CZVMSSQLAzureRecordset::SetSort(std::u16string name, int ascending) {
    if (!m_pTable) return 0;
    const int position = m_pTable->GetFieldIndexByName(std::move(name));
    if (position < 0) return 0;
    if (!m_pConnection) {
        m_nSortColumn = position;
        m_nSortAscending = ascending;
        return 1;
    }
    return SetSort(position, ascending);
}

void CZVMSSQLAzureRecordset::Reset() {
    if (m_nReopenMode == 0) {
        Create(m_pTable, 0);
        return;
    }
    RequireRecordset();
    zv::AccessCall([&] { m_Recordset.MoveFirst(); });
}

// ---------------------------------------------------------------- moving

int CZVMSSQLAzureRecordset::MoveNext() {
    if (m_nEditMode == emEdit) return 0;
    if (AtEnd()) return 0;
    zv::AccessCall([&] { m_Recordset.MoveNext(); });
    if (m_bStream) {
        // A million-row export reads each value once, through GetFieldValue.
        m_bRowStale = true;
        return 1;
    }
    ReloadRow();
    if (m_nPagingKeySetUp && !m_PagingKey.empty() && !AtEnd()) {
        ++m_nRowsSinceKey;
        // The last row of a full page: the next page starts after its key.
        if (m_nRowsSinceKey >= static_cast<std::int32_t>(m_nQuantSize)) RecordPagingKey();
    }
    return 1;
}

int CZVMSSQLAzureRecordset::MovePrev() {
    if (m_nEditMode == emEdit) return 0;
    RequireRecordset();
    const bool atStart = zv::AccessCall([&] { return m_Recordset.GetState() == adStateClosed || m_Recordset.IsBOF(); });
    if (atStart) return 0;
    zv::AccessCall([&] { m_Recordset.MovePrevious(); });
    ReloadRow();
    return 1;
}

int CZVMSSQLAzureRecordset::MoveFirst() {
    RequireRecordset();
    if (!m_pTable) return 0;
    const bool open = zv::AccessCall([&] { return m_Recordset.GetState() != adStateClosed; });
    if (!open) return 0;
    zv::AccessCall([&] {
        if (m_Recordset.GetRecordCount() > 0) m_Recordset.MoveFirst();
    });
    if (m_RowBuffer.size() != static_cast<std::size_t>(m_pTable->GetFieldCount())) RebuildArrays(false, true);
    else ReloadRow();
    m_nRowsSinceKey = AtEnd() ? 0 : 1;
    return 1;
}

int CZVMSSQLAzureRecordset::MoveOffset(long count) {
    RequireRecordset();
    zv::AccessCall([&] { m_Recordset.Move(count); });
    ReloadRow();
    return 1;
}

int CZVMSSQLAzureRecordset::GetEOF() { return AtEnd() ? 1 : 0; }

long CZVMSSQLAzureRecordset::GetRecordCount() { return m_nTotalRows; }

int CZVMSSQLAzureRecordset::GetFieldCount() { return static_cast<int>(m_nFieldCount); }

long CZVMSSQLAzureRecordset::GetAbsolutePos() { return 0; }

CZVDatabaseConnection* CZVMSSQLAzureRecordset::GetDatabaseConnection() { return m_pConnection; }

CZVTableSet* CZVMSSQLAzureRecordset::GetTableSet() { return m_pTable ? m_pTable->GetTableSet() : nullptr; }

CZVTable* CZVMSSQLAzureRecordset::GetTable() { return m_pTable; }

// ---------------------------------------------------------------- values

CZVVariant* CZVMSSQLAzureRecordset::GetFieldValue(int position) {
    if (m_nEditMode == emDelete) return nullptr;
    if (position < 0 || static_cast<std::uint32_t>(position) >= m_nFieldCount)
        throw CZVMSSQLAzureException(zv::Format(u"The recordset has no column at position %d.", position), 0);
    if (m_nEditMode != emRead) {
        m_ReadValue = CZVVariant();
        m_ReadValue.SetType(m_DataTypes[static_cast<std::size_t>(position)]);
        return &m_ReadValue;
    }
    ReadColumn(position, m_ReadValue);
    return &m_ReadValue;
}

CZVVariant* CZVMSSQLAzureRecordset::GetFieldValue(std::u16string name) {
    if (m_nEditMode == emDelete) return nullptr;
    if (m_nEditMode != emRead || AtEnd()) {
        m_ReadValue = CZVVariant();
        return &m_ReadValue;
    }
    zv::AccessCall([&] { zv::AdoValueToVariant(m_Recordset.GetFields().GetItem(name).GetValue(), m_ReadValue); });
    return &m_ReadValue;
}

int CZVMSSQLAzureRecordset::SetFieldValue(int position, CZVVariant* value) {
    if (m_nEditMode == emRead || m_nEditMode == emDelete) return 0;
    if (!value || !m_pTable || position < 0 || static_cast<std::uint32_t>(position) >= m_nFieldCount ||
        m_RowBuffer.size() != m_nFieldCount)
        return 0;
    CZVMSSQLAzureField* field = m_pTable->GetMSSQLField(position);
    if (!field) return 0;
    CZVFieldInfo* info = field->GetFieldInfo();
    const std::u16string sqlType = info->GetSQLType();
    // The host's value stays as it gave it; the row keeps the normalised copy.
    CZVVariant stored(*value);
    const bool datetime2 = zv::EqualsNoCase(sqlType, u"datetime2");
    if (datetime2 || zv::EqualsNoCase(sqlType, u"datetime")) {
        zv::DateStoreRule rule;
        rule.datetime2 = datetime2;
        rule.nullable = info->GetNULLable() != 0;
        if (zv::NormaliseDateText(value->GetStringValue(), rule, stored) == zv::DateStoreResult::kRefused) return 0;
    }
    CZVVariant& slot = m_RowBuffer[static_cast<std::size_t>(position)];
    slot = stored;
    if (m_nEditMode == emEdit && m_Changed.size() == m_nFieldCount) m_Changed[static_cast<std::size_t>(position)] = true;
    const DataTypes type = CZVMSSQLAzureFieldInfo::GetDataType(sqlType);
    if (type == dtNumber && slot.GetLength() == 0) {
        slot = CZVVariant();
        slot.SetType(dtNumber);
    } else {
        slot.SetType(type);
    }
    return 1;
}

int CZVMSSQLAzureRecordset::SetFieldValue(std::u16string name, CZVVariant* value) {
    if (m_nEditMode == emRead || m_nEditMode == emDelete || !m_pTable) return 0;
    const int position = m_pTable->GetFieldIndexByName(std::move(name));
    if (position < 0) return 0;
    return SetFieldValue(position, value);
}

int CZVMSSQLAzureRecordset::IsIncrement() {
    if (!m_pTable) return 0;
    const int count = m_pTable->GetFieldCount();
    for (int i = 0; i < count && static_cast<std::size_t>(i) < m_RowBuffer.size(); ++i) {
        CZVMSSQLAzureField* field = m_pTable->GetMSSQLField(i);
        if (field && field->GetAutoIncrement() && !m_RowBuffer[static_cast<std::size_t>(i)].IsNull()) return 1;
    }
    return 0;
}

CZVVariant CZVMSSQLAzureRecordset::Value2CZV(ZVAdoValue value) {
    CZVVariant out;
    zv::AccessCall([&] { zv::AdoValueToVariant(value, out); });
    return out;
}

void CZVMSSQLAzureRecordset::ExtractAndAssignTimestampValue(ZVAdoValue value, CZVVariant& target) {
    zv::RowVersionToVariant(value, target);
}

ZVAdoValue CZVMSSQLAzureRecordset::CZV2Variant(CZVVariant* value, std::u16string sqlType) {
    if (!value) return ZVAdoValue();
    return zv::VariantToAdoValue(*value, sqlType);
}

ZVAdoValue CZVMSSQLAzureRecordset::CZVVariant2Variant(CZVVariant value, std::u16string sqlType) {
    return zv::VariantToConvertedAdoValue(value, sqlType);
}

void CZVMSSQLAzureRecordset::SetValueFieldToVariant(int index, CZVVariant& target) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_nFieldCount || AtEnd()) return;
    zv::AccessCall([&] { zv::AdoValueToTypedVariant(m_Recordset.GetValueRef(index), target); });
}
