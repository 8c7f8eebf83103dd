#pragma once

#include <memory>
#include <string>

#include "ado/ZVAdoConnection.h"
#include "ado/ZVAdoRecordset.h"
#include "connection/CLogTrace.h"
#include "connection/CZVDatabaseConnection.h"
#include "connection/CZVDatabaseConnectionInfo.h"
#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"

class CZVMSSQLAzureTableSet;
class CZVMSSQLAzureQuerySet;

// The open connection to one SQL Azure / SQL Server server.
//
// Create opens the session from connection settings, moves into the
// settings' database, sets the date format to ymd and probes the server
// generation. Failures of the access layer arrive as CZVMSSQLAzureException
// with error number -48, the provider's text and its 16-bit code.
//
// Copies share the session; each copy keeps its own clone of the settings
// and makes its own table and view sets. The last database description is
// shared between copies and released with the last of them.
class ZV_EXPORT CZVMSSQLAzureDatabaseConnection : public CZVDatabaseConnection {
public:
    CZVMSSQLAzureDatabaseConnection();
    CZVMSSQLAzureDatabaseConnection(const CZVMSSQLAzureDatabaseConnection& other);
    CZVMSSQLAzureDatabaseConnection& operator=(const CZVMSSQLAzureDatabaseConnection& other);
    ~CZVMSSQLAzureDatabaseConnection() override;

    std::u16string GetSpecialSymbols() override;
    // Switches the session's database; a refusal is ignored.
    void SelectDB(std::u16string name) override;
    void NewDB(std::u16string name) override;
    void DeleteDB(std::u16string name, int flag) override;
    // 1 when the server lists the database, 0 otherwise or on any failure.
    int ExistDB(std::u16string name) override;
    CZVDatabaseInfo* GetDatabaseInfo(int withViews, int namesOnly) override;
    CZVDatabaseConnectionInfo* GetDatabaseConnectionInfo() override;
    std::u16string GetConnectionString() override;
    // The first 26 characters of the server's @@Version text.
    std::u16string GetDBMSVersion() override;
    // Runs a statement without a result: 1 when none came back, 0 when the
    // connection is not open (nothing sent) or a result came back.
    int RunSQL(std::u16string sql) override;
    CZVTableInfo* CreateHistoryStoreTableInfo() override;
    CZVFieldInfo* CreateRecordStateFieldInfo() override;
    CZVFieldInfo* CreateTimeMarkFieldInfo() override;
    CZVFieldInfo* CreateTableNameFieldInfo() override;
    CZVFieldInfo* CreatePrimaryKeySrcDataFieldInfo() override;
    CZVFieldInfo* CreatePrimaryKeyDestDataFieldInfo() override;
    CZVIndexInfo* CreatePrimaryKeyIndexInfo() override;
    CZVIndexFieldInfo* CreateIndexFieldInfo() override;

    // Opens the connection. Settings of another database kind give the
    // default exception (-100). When the server does not switch into the
    // settings' database (SQL Azure refuses USE), the session is opened
    // again with that database as its initial catalog; a failure of that
    // throws.
    void Create(CZVDatabaseConnectionInfo* settings);
    void Close();
    int IsOpen();
    // The session (shared reference).
    ZVAdoConnection GetMSSQL();
    // Replaces the kept settings with a copy of these.
    void SetConnectionInfo(CZVDatabaseConnectionInfo& settings);
    void CreateGetVersion();
    // 1 when the catalog view sys.columns can be queried, else 0.
    int GetMSSQLVersion();
    CharSets GetCharSet();
    void CreateGetLowerCaseTableNames();
    int GetLowerCaseTableNames();

    // The table set and the view set of this connection (made on first use).
    CZVMSSQLAzureTableSet* GetTableSet();
    CZVMSSQLAzureQuerySet* GetQuerySet();
    // How the structure loaders read the catalog on this session (the
    // procedures or the catalog views, structure/ZVCatalogQueries.h); 0
    // until the first load chooses.
    int GetCatalogWay() const { return m_nCatalogWay; }
    // What bulk loads learnt about this session's server (data/ZVBulkLoad.h),
    // asked once per session: known, whether it is the stand-in engine, and
    // whether its bulk load failed where statements stored the same rows
    // (then later batches go through statements at once).
    struct BulkLoadState {
        bool known = false;
        bool standInEngine = false;
        bool bulkFails = false;
    };
    BulkLoadState& GetBulkLoadState() { return m_BulkLoadState; }
    void SetCatalogWay(int way) { m_nCatalogWay = way; }

    static std::u16string IntToStr(int value);
    static std::u16string LongToStr(long value);

    // Kept for hosts that attach a log; the library never writes to it.
    static CLogTrace m_uLog;

protected:
    // Brackets a name for Transact-SQL: [name] with every "]" doubled.
    static std::u16string QuoteName(const std::u16string& name);

    std::u16string m_strConnectionString;
    ZVAdoConnection m_Connection;
    BulkLoadState m_BulkLoadState;
    ZVAdoRecordset m_Recordset;
    int m_nConnectionTimeOut = 60;
    std::u16string m_strText1;
    std::u16string m_strText2;
    std::unique_ptr<CZVDatabaseConnectionInfo> m_pConnectionInfo;
    std::shared_ptr<CZVDatabaseInfo> m_pDatabaseInfo;
    std::shared_ptr<CZVMSSQLAzureTableSet> m_pTableSet;
    std::shared_ptr<CZVMSSQLAzureQuerySet> m_pQuerySet;
    std::u16string m_strStructureText1;
    std::u16string m_strStructureText2;
    CharSets m_CharSet = csANSI;
    int m_nVersion = 0;
    int m_nCatalogWay = 0;
};
