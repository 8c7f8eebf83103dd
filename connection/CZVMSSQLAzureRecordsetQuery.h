#pragma once

#include <string>

#include "ado/ZVAdoCommand.h"
#include "ado/ZVAdoRecordset.h"
#include "ado/ZVAdoValue.h"
#include "connection/CLogTrace.h"
#include "connection/CZVRecordsetQuery.h"
#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"

class CZVMSSQLAzureDatabaseConnection;

// A forward-and-back cursor over the rows of one statement, read whole when
// it opens. Every column value is handed out as a CZVVariant that the cursor
// owns until the next GetFieldValue.
//
//   CZVMSSQLAzureRecordsetQuery q;
//   q.Create(connection, u"select name from sys.tables", 0);
//   while (!q.GetEOF()) { CZVVariant* v = q.GetFieldValue(0); ...; q.MoveNext(); }
//
// Failures of the access layer arrive as CZVMSSQLAzureException with error
// number -48, the provider's text and its 16-bit code. A statement that
// returns no result set reads as an empty result.
class ZV_EXPORT CZVMSSQLAzureRecordsetQuery : public CZVRecordsetQuery {
public:
    // How Create opens a statement.
    enum cadoOpenEnum : int {
        cadoOpenDefault = 0,    // a statement, static cursor
        cadoOpenStatement = 1,  // the same
        cadoOpenTableName = 2,  // a table name
        cadoOpenProcedure = 3,  // an EXEC statement run as a command
    };

    CZVMSSQLAzureRecordsetQuery();
    CZVMSSQLAzureRecordsetQuery(const CZVMSSQLAzureRecordsetQuery& other);
    CZVMSSQLAzureRecordsetQuery& operator=(const CZVMSSQLAzureRecordsetQuery& other);
    ~CZVMSSQLAzureRecordsetQuery() override;

    // Opens the statement, choosing the way from its words: "SELECT"
    // anywhere opens it as text, else "EXEC" anywhere as a procedure call,
    // else as unknown. The integer is ignored (pass 0).
    void Create(CZVMSSQLAzureDatabaseConnection* connection, std::u16string sql, int unused);
    void Create(CZVMSSQLAzureDatabaseConnection* connection, std::u16string sql, cadoOpenEnum mode);

    int GetRecordCount() override;
    int GetFieldCount() override;
    CZVVariant* GetFieldValue(int index) override;
    int MoveOffset(long count) override;
    int MoveNext() override;
    int MovePrev() override;
    int MoveFirst() override;
    int GetEOF() override;
    CZVDatabaseConnection* GetDatabaseConnection() override;

    int GetBOF();
    long GetAbsolutePos();
    CZVVariant* GetFieldValue(std::u16string name);

    // The value of one column as the library's value type.
    CZVVariant Value2CZV(ZVAdoValue value);

    // Filters the fetched rows: field = 'value' (quotes in the value doubled).
    int SetFilter(std::u16string fieldName, std::u16string value);
    // Filters with an expression of the access layer's filter syntax.
    int SetFilter(std::u16string expression);
    // Reopens the statement without filter.
    int ClearFilter();

protected:
    std::u16string GetSQLType(ZVAdoValue value);

    // The open way chosen from the statement's words.
    enum OpenWay { kText, kProcedure, kUnknown };
    static OpenWay ChooseWay(const std::u16string& sql);

    static CLogTrace m_uLog;

private:
    void ClosePrevious();
    void OpenProcedure();
    void Open(long cursorType, long options);
    void FreeValue();
    // True when a result was opened and the recordset holds one.
    bool HasResult();
    CZVVariant* Read(const ZVAdoValue& indexOrName);

    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;
    ZVAdoRecordset m_Recordset;
    ZVAdoCommand m_Command;
    int m_nOpen = 0;
    CZVVariant* m_pValue = nullptr;
    std::u16string m_strSQL;
    int m_nPos = 0;
};
