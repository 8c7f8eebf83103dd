// The query cursor: the rows of one statement as library values, over a static access-layer recordset.
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "connection/ZVAccessErrors.h"

#include <string>

#include "ado/ZVComError.h"
#include "ado/ZVVariantFill.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

CLogTrace CZVMSSQLAzureRecordsetQuery::m_uLog;

namespace {

// The query cursor's values: dates with their milliseconds (a datetime of
// 23:59:59.997 cut to the second would show another value than the one
// stored), floating-point text in UTF-16, NULL of any kind binary.
void Fill(CZVVariant& out, const zv::FieldView& v) {
    zv::FillVariant(out, v, {/*milliseconds*/ true, /*wideFloats*/ true, /*otherKindsNullType*/ dtBinary});
}

}  // namespace

CZVMSSQLAzureRecordsetQuery::CZVMSSQLAzureRecordsetQuery() = default;

CZVMSSQLAzureRecordsetQuery::CZVMSSQLAzureRecordsetQuery(const CZVMSSQLAzureRecordsetQuery& other)
    : CZVRecordsetQuery(other),
      m_pConnection(other.m_pConnection),
      m_Recordset(other.m_Recordset),
      m_Command(other.m_Command),
      m_nOpen(other.m_nOpen),
      m_pValue(nullptr),
      m_strSQL(other.m_strSQL),
      m_nPos(other.m_nPos) {}

CZVMSSQLAzureRecordsetQuery& CZVMSSQLAzureRecordsetQuery::operator=(const CZVMSSQLAzureRecordsetQuery& other) {
    if (this == &other) return *this;
    FreeValue();
    m_pConnection = other.m_pConnection;
    m_Recordset = other.m_Recordset;
    m_Command = other.m_Command;
    m_nOpen = other.m_nOpen;
    m_strSQL = other.m_strSQL;
    m_nPos = other.m_nPos;
    return *this;
}

CZVMSSQLAzureRecordsetQuery::~CZVMSSQLAzureRecordsetQuery() { FreeValue(); }

void CZVMSSQLAzureRecordsetQuery::FreeValue() {
    delete m_pValue;
    m_pValue = nullptr;
}

CZVMSSQLAzureRecordsetQuery::OpenWay CZVMSSQLAzureRecordsetQuery::ChooseWay(const std::u16string& sql) {
    const std::u16string upper = zv::ToUpper(sql);
    if (upper.find(u"SELECT") != std::u16string::npos) return kText;
    if (upper.find(u"EXEC") != std::u16string::npos) return kProcedure;
    return kUnknown;
}

void CZVMSSQLAzureRecordsetQuery::ClosePrevious() {
    try {
        if (m_Recordset.GetState() != adStateClosed) m_Recordset.Close();
    } catch (const CZVComError&) {
        // The previous result may already be gone; carry on.
    }
    m_Recordset.SetCursorType(adOpenStatic);
    m_Recordset.SetCursorLocation(adUseClient);
}

void CZVMSSQLAzureRecordsetQuery::Open(long cursorType, long options) {
    m_Recordset.Open(m_strSQL, m_pConnection->GetMSSQL(), cursorType, adLockOptimistic, options);
}

void CZVMSSQLAzureRecordsetQuery::OpenProcedure() {
    ZVAdoConnection connection = m_pConnection->GetMSSQL();
    m_Command.SetActiveConnection(connection);
    m_Command.SetCommandText(m_strSQL);
    m_Command.SetCommandType(adCmdStoredProc);
    connection.SetCursorLocation(adUseClient);
    m_Recordset = m_Command.Execute(adCmdText);
}

void CZVMSSQLAzureRecordsetQuery::Create(CZVMSSQLAzureDatabaseConnection* connection, std::u16string sql, int) {
    if (!connection) throw CZVMSSQLAzureException(u"The query has no connection", 0);
    m_pConnection = connection;
    m_strSQL = std::move(sql);
    const OpenWay way = ChooseWay(m_strSQL);
    zv::AccessCall([&] {
        ClosePrevious();
        switch (way) {
            case kText: Open(adOpenKeyset, adCmdText); break;
            case kProcedure: OpenProcedure(); break;
            case kUnknown: Open(adOpenStatic, adCmdUnknown); break;
        }
    });
    m_nOpen = 1;
}

void CZVMSSQLAzureRecordsetQuery::Create(CZVMSSQLAzureDatabaseConnection* connection, std::u16string sql,
                                         cadoOpenEnum mode) {
    if (!connection) throw CZVMSSQLAzureException(u"The query has no connection", 0);
    m_pConnection = connection;
    m_strSQL = std::move(sql);
    const bool opened = zv::AccessCall([&] {
        ClosePrevious();
        switch (mode) {
            case cadoOpenDefault:
            case cadoOpenStatement:
                if (auto* settings =
                        dynamic_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection->GetDatabaseConnectionInfo()))
                    settings->SetDBName(settings->GetDatabaseName());
                Open(adOpenStatic, adCmdUnknown);
                return true;
            case cadoOpenTableName: Open(adOpenKeyset, adCmdTable); return true;
            case cadoOpenProcedure: OpenProcedure(); return true;
            default: return false;
        }
    });
    if (opened) m_nOpen = 1;
}

bool CZVMSSQLAzureRecordsetQuery::HasResult() {
    // A statement without a result set leaves the recordset closed: it
    // reads as an empty result.
    return m_nOpen && !m_Recordset.IsNull() && m_Recordset.GetState() != adStateClosed;
}

int CZVMSSQLAzureRecordsetQuery::GetEOF() {
    return zv::AccessCall([&] { return !HasResult() || m_Recordset.IsEOF() ? 1 : 0; });
}

int CZVMSSQLAzureRecordsetQuery::GetBOF() {
    return zv::AccessCall([&] { return !HasResult() || m_Recordset.IsBOF() ? 1 : 0; });
}

int CZVMSSQLAzureRecordsetQuery::MoveFirst() {
    if (GetBOF()) {
        m_nPos = 1;
        return 1;
    }
    const bool moved = zv::AccessCall([&] {
        if (!HasResult()) return false;
        m_Recordset.MoveFirst();
        return true;
    });
    if (!moved) return 0;
    m_nPos = 1;
    return 1;
}

int CZVMSSQLAzureRecordsetQuery::MoveNext() {
    if (GetEOF() || !m_nOpen) return 0;
    const bool moved = zv::AccessCall([&] {
        if (m_Recordset.IsEOF()) return false;
        m_Recordset.MoveNext();
        return true;
    });
    if (!moved) return 0;
    ++m_nPos;
    return 1;
}

int CZVMSSQLAzureRecordsetQuery::MovePrev() {
    if (GetBOF() || !m_nOpen) return 0;
    zv::AccessCall([&] { m_Recordset.MovePrevious(); });
    --m_nPos;
    return 1;
}

int CZVMSSQLAzureRecordsetQuery::MoveOffset(long count) {
    if (count > GetRecordCount()) return 0;
    for (long passed = 0; passed < count && !GetEOF(); ++passed)
        if (!MoveNext()) return 0;
    return 1;
}

int CZVMSSQLAzureRecordsetQuery::GetRecordCount() {
    return zv::AccessCall([&] {
        if (!HasResult()) return 0;
        const auto count = static_cast<std::int32_t>(m_Recordset.GetRecordCount());
        if (count != -1) return static_cast<int>(count);
        int rows = 0;
        if (m_Recordset.IsEOF()) return 0;
        m_Recordset.MoveFirst();
        while (!m_Recordset.IsEOF()) {
            ++rows;
            m_Recordset.MoveNext();
        }
        return rows;
    });
}

int CZVMSSQLAzureRecordsetQuery::GetFieldCount() {
    return zv::AccessCall([&] { return HasResult() ? static_cast<int>(m_Recordset.GetFields().GetCount()) : 0; });
}

long CZVMSSQLAzureRecordsetQuery::GetAbsolutePos() { return m_nPos; }

CZVDatabaseConnection* CZVMSSQLAzureRecordsetQuery::GetDatabaseConnection() { return m_pConnection; }

CZVVariant* CZVMSSQLAzureRecordsetQuery::Read(const ZVAdoValue& indexOrName) {
    try {
        return zv::AccessCall([&]() -> CZVVariant* {
            if (!HasResult() || m_Recordset.IsEOF()) {
                FreeValue();
                return nullptr;
            }
            // A position reads the field in place; a name goes through the
            // field collection, which finds it without regard to case.
            ZVAdoValue byName;
            const zv::FieldView value =
                indexOrName.Type() == VT_I4
                    ? m_Recordset.GetFieldView(indexOrName.GetI4())
                    : zv::ViewOfValue(byName = m_Recordset.GetFields().GetItem(indexOrName).GetValue());
            // The value object of the previous read is reused unless its user
            // gave it auxiliary bytes.
            if (m_pValue) {
                int auxLength = 0;
                if (m_pValue->GetAux(auxLength) || auxLength) FreeValue();
            }
            if (!m_pValue) m_pValue = new CZVVariant();
            Fill(*m_pValue, value);
            return m_pValue;
        });
    } catch (...) {
        FreeValue();  // no half-filled value stays behind
        throw;
    }
}

CZVVariant* CZVMSSQLAzureRecordsetQuery::GetFieldValue(int index) {
    // By position on a current row, the loop of every catalog reader: straight
    // from the recordset's store into the value of the previous read.
    zv::FieldView view;
    int auxLength = 0;
    if (m_nOpen && m_pValue && !m_pValue->GetAux(auxLength) && !auxLength && m_Recordset.TryGetFieldView(index, view)) {
        Fill(*m_pValue, view);
        return m_pValue;
    }
    return Read(ZVAdoValue::FromI4(index));
}

CZVVariant* CZVMSSQLAzureRecordsetQuery::GetFieldValue(std::u16string name) {
    return Read(ZVAdoValue::FromString(std::move(name)));
}

CZVVariant CZVMSSQLAzureRecordsetQuery::Value2CZV(ZVAdoValue value) {
    CZVVariant out;
    zv::AccessCall([&] { Fill(out, zv::ViewOfValue(value)); });
    return out;
}

std::u16string CZVMSSQLAzureRecordsetQuery::GetSQLType(ZVAdoValue value) {
    switch (value.Type()) {
        case VT_EMPTY: return u"BINARY";
        case VT_I2: return u"SMALLINT";
        case VT_I4:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UI8:
        case VT_INT:
        case VT_UINT: return u"INT";
        case VT_R4: return u"FLOAT";
        case VT_R8: return u"DOUBLE";
        case VT_CY: return u"MONEY";
        case VT_DATE: return u"DATE";
        case VT_BSTR: return u"NVARCHAR";
        case VT_DECIMAL: return u"DECIMAL";
        case VT_I8: return u"BIGINT";
        default: return std::u16string();
    }
}

int CZVMSSQLAzureRecordsetQuery::SetFilter(std::u16string fieldName, std::u16string value) {
    return SetFilter(fieldName + u"= '" + zv::EscapeLiteral(value) + u"'");
}

int CZVMSSQLAzureRecordsetQuery::SetFilter(std::u16string expression) {
    zv::AccessCall([&] { m_Recordset.SetFilter(std::move(expression)); });
    return 1;
}

int CZVMSSQLAzureRecordsetQuery::ClearFilter() {
    Create(m_pConnection, m_strSQL, 0);
    return 1;
}
