#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ado/ZVAdoCommand.h"
#include "ado/ZVAdoConstants.h"
#include "ado/ZVAdoParameter.h"
#include "ado/ZVAdoRecordset.h"
#include "ado/ZVAdoValue.h"
#include "data/CZVRecordset.h"
#include "data/ZVRowStatements.h"
#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"

class CZVField;
class CZVMSSQLAzureField;
class CZVMSSQLAzureDatabaseConnection;
class CZVMSSQLAzureTable;
class CZVMSSQLAzureFilterInfo;

// The cursor over the rows of one SQL Server table, and the writer of its
// rows. Reading opens the whole table, a filtered SELECT, or one page after
// another ordered by a key of the table:
//
//   CZVMSSQLAzureRecordset rs;
//   rs.SetQuantizationParameters(1000);
//   int more = 1;
//   while (more) {
//       more = rs.GetNextRecordset(&table, nullptr, 1);
//       for (; !rs.GetEOF(); rs.MoveNext()) use(rs.GetFieldValue(0));
//   }
//
// A page ends where its last row's key is; the next page asks for the rows
// after that key (a seek on the key's index, never an offset), so pages stay
// as fast at the end of a table as at its start. A filter's own SQL text is
// a condition only: it is written as WHERE (text), never run as a statement.
//
// The recordset does not own its table or connection. Failures of the access
// layer arrive as CZVMSSQLAzureException with error number -48.
class ZV_EXPORT CZVMSSQLAzureRecordset : public CZVRecordset {
public:
    // Edit modes.
    enum EditMode : std::int32_t { emRead = 0, emEdit = 1, emAdd = 2, emDelete = 3, emBulkAdd = 4 };

    CZVMSSQLAzureRecordset();
    CZVMSSQLAzureRecordset(const CZVMSSQLAzureRecordset&) = delete;
    CZVMSSQLAzureRecordset& operator=(const CZVMSSQLAzureRecordset&) = delete;
    ~CZVMSSQLAzureRecordset() override;

    // ---- opening (CZVMSSQLAzureRecordsetRead.cpp)
    // The whole table by name; reopenMode is kept for Reset.
    void Create(CZVMSSQLAzureTable* table, int reopenMode);
    // SELECT * (or the row count when counted is non-zero), filtered and
    // sorted; GetRecordCount gives the rows (or the count).
    void Create(CZVMSSQLAzureTable* table, CZVMSSQLAzureFilterInfo* filter, int counted);
    int GetNextRecordset(CZVTable* table, CZVFilterInfo* filter, int paged) override;
    // The whole table in key order (after the sort column when one is set)
    // as one forward-only statement whose rows arrive as they are read, in
    // memory that does not grow with the table: one statement where pages
    // need one each. GetRecordCount is -1; moving back fails. For pages
    // that can be restarted, GetNextRecordset.
    void CreateStream(CZVMSSQLAzureTable* table);
    // Rows per page; 0 counts as 1.
    void SetQuantizationParameters(unsigned int pageSize) override;
    int SetSort(std::u16string name, int ascending) override;
    int SetSort(int position, int ascending) override;

    // ---- reading and moving (CZVMSSQLAzureRecordsetRead.cpp)
    long GetRecordCount() override;
    int GetFieldCount() override;
    int MoveOffset(long count) override;
    int MoveNext() override;
    int MovePrev() override;
    int MoveFirst() override;
    int GetEOF() override;
    CZVVariant* GetFieldValue(std::u16string name) override;
    CZVVariant* GetFieldValue(int position) override;
    // Normalises the value for the column's type and stores a copy in the
    // row buffer: 1 stored, 0 refused (reading or delete mode, an unknown
    // column, a date text that is not a date). The host's value is not
    // changed.
    int SetFieldValue(std::u16string name, CZVVariant* value) override;
    int SetFieldValue(int position, CZVVariant* value) override;
    CZVDatabaseConnection* GetDatabaseConnection() override;
    CZVTableSet* GetTableSet() override;
    CZVTable* GetTable() override;
    // Always 0: the recordset keeps no position.
    long GetAbsolutePos();

    // ---- write side: defined in CZVMSSQLAzureRecordsetWrite.cpp
    // Writing: Edit (the current row), AddNew, AddBulk or DeleteRecord, then
    // Update(1) to write or Update(0) to discard. Updates find the row by the
    // table's key (all comparable columns without one) and fail unless
    // exactly one row changed. AddNew and AddBulk fill the row with the
    // column defaults and deselect every column: the host selects the
    // columns it supplies (SetSelected(1) on their descriptions); the others
    // keep their server defaults (a bulk insert with no column selected
    // writes every column).
    //
    //   rs.AddNew();
    //   table.GetField(1)->GetFieldInfo()->SetSelected(1);
    //   rs.SetFieldValue(1, &name);
    //   rs.Update(1);
    int Edit() override;
    int IsEditMode() override;
    int DeleteRecord() override;
    int AddNew() override;
    int AddBulk(CZVVariant* row) override;
    int Update(int apply) override;
    std::u16string getDiffQuery(QUERY_TYPE kind) override;
    void CreateParametr(ZVAdoParameter& parameter, CZVVariant* value, CZVField* column) const;
    DataTypeEnum SetParameterType(ZVAdoParameter& parameter, CZVField* column) const;
    // The texts of bulk rows that the last Update cut to their column's
    // length (row of the bulk list, column, characters before and after).
    const std::vector<zv::TextCut>& GetTextCuts() const { return m_TextCuts; }
    // Bulk rows go through the driver's bulk copy when it has one and the
    // table's columns have a lossless bulk form there (1, the default), or
    // always through INSERT statements (0). Each Update is one batch: all
    // its rows are stored or none. GetBulkCopied tells whether the last
    // Update's rows went the bulk way, GetBulkCopyReason why not.
    void SetBulkCopy(int use) { m_nBulkCopy = use ? 1 : 0; }
    int GetBulkCopy() const { return m_nBulkCopy; }
    int GetBulkCopied() const { return m_nBulkCopied; }
    const std::u16string& GetBulkCopyReason() const { return m_strBulkCopyReason; }
    // ---- end of write side

    // ---- what the tests and tools look at
    // The paging key: expression -> text of the last key recorded (empty
    // before the first full page). Empty when the table has no key.
    const std::map<std::u16string, std::u16string>& GetPagingKeyMap() const { return m_PagingKey; }
    // The key columns a page is ordered by, and the values of the last row of
    // the last full page (one per column; empty before the first full page).
    const std::vector<std::u16string>& GetPagingColumns() const { return m_PagingColumns; }
    const std::vector<CZVVariant>& GetLastKeyValues() const { return m_LastKeyValues; }
    // The statement of the last opening.
    const std::u16string& GetLastStatement() const { return m_strStatement; }
    int GetEditMode() const { return m_nEditMode; }

protected:
    // ---- reading helpers (CZVMSSQLAzureRecordsetRead.cpp)
    void Reset();
    // The library value of an access-layer value.
    CZVVariant Value2CZV(ZVAdoValue value);
    // 1 when the row buffer supplies a value for an identity column.
    int IsIncrement();
    // A value as the access layer's value for a column of that SQL type.
    ZVAdoValue CZV2Variant(CZVVariant* value, std::u16string sqlType);
    ZVAdoValue CZVVariant2Variant(CZVVariant value, std::u16string sqlType);
    // Reads a column of the current row into target (unchanged at the end).
    void SetValueFieldToVariant(int index, CZVVariant& target);

    // ---- write side: defined in CZVMSSQLAzureRecordsetWrite.cpp
    void UpdateEdit();
    void UpdateDelete();
    void UpdateAddNewParam();
    void UpdateAddBulk();
    void UpdateAddNew();
    void UpdateAddBulkParam();
    void SetIdentityInsertOFF();
    // ---- end of write side

    // ---- members
    std::int32_t m_nEditMode = emRead;
    std::int32_t m_nInsertPrepared = 0;
    std::int32_t m_nIdentityInsertOn = 0;
    CZVMSSQLAzureDatabaseConnection* m_pConnection = nullptr;  // not owned
    CZVMSSQLAzureTable* m_pTable = nullptr;                    // not owned
    std::uint32_t m_nFieldCount = 0;
    std::int32_t m_nReopenMode = 0;
    std::vector<CZVVariant> m_RowBuffer;    // the current row, or the row being written
    std::vector<CZVVariant> m_AsRead;       // the current row as read
    CZVVariant m_ReadValue;                 // what GetFieldValue hands out
    std::vector<DataTypes> m_DataTypes;     // per column
    std::vector<std::u16string> m_SQLTypes; // per column
    std::int32_t m_nSortColumn = -1;
    std::int32_t m_nSortAscending = 1;
    ZVAdoRecordset m_Recordset;
    // write side
    std::int32_t m_nApply = 0;
    ZVAdoCommand m_InsertCommand = ZVAdoCommand::Null();
    std::vector<ZVAdoParameter> m_InsertParameters;
    std::int32_t m_nParametersPrepared = 0;
    std::vector<std::vector<ZVAdoParameter>> m_BulkParameters = std::vector<std::vector<ZVAdoParameter>>(100);
    std::int16_t m_nBulkRowCounter = 0;
    std::u16string m_strIdentityInsert;
    std::vector<std::u16string> m_AsReadLiterals;
    std::vector<std::u16string> m_NewValueLiterals;
    // paging
    std::map<std::u16string, std::u16string> m_PagingKey;
    std::int32_t m_nPagingKeySetUp = 0;
    std::int32_t m_nRowsSinceKey = 0;
    std::int32_t m_nCompositeKey = 1;

private:
    // ---- reading internals (CZVMSSQLAzureRecordsetRead.cpp)
    struct KeyPart {
        std::u16string name;     // the column's name in the table
        std::u16string sqlType;  // its SQL type, for literals
        int position = -1;       // its position in the row
        bool ascending = true;
    };
    void ExtractAndAssignTimestampValue(ZVAdoValue value, CZVVariant& target);
    std::u16string getFieldsString(CZVMSSQLAzureTable* table);
    void ChoosePagingKey();
    // The ordered key parts of a page: the sort column (when set) and the
    // key's columns.
    std::vector<KeyPart> PageOrder();
    // The sort column's name; empty when none is set.
    std::u16string SortColumnName();
    void RecordPagingKey();
    // Opens the result of a statement, with parameters for its ? markers.
    void OpenStatement(const std::u16string& statement, long options, const std::vector<ZVAdoValue>& parameters = {});
    void RebuildArrays(bool fromLiveColumns, bool readRow);
    void ReloadRow();
    void FreshRow();
    void ReadColumn(int position, CZVVariant& out);
    void RequireRecordset() const;
    bool AtEnd();
    long RowCount();
    CZVMSSQLAzureTable* TableOf(CZVTable* table) const;
    std::u16string WhereOf(CZVMSSQLAzureFilterInfo* filter) const;

    // How GetFieldValue reads a column, decided once per opening.
    enum ColumnKind : std::uint8_t { ckPlain = 0, ckRowVersion = 1, ckDateTime = 2 };

    std::u16string m_strStatement;
    // A stream (CreateStream): MoveNext leaves the row buffer to be read
    // when something needs it (FreshRow), as GetFieldValue reads from the
    // result itself.
    bool m_bStream = false;
    bool m_bRowStale = false;
    std::vector<ColumnKind> m_ColumnKinds;
    std::vector<KeyPart> m_KeyParts;          // the paging key's columns
    std::vector<std::u16string> m_PagingColumns;
    std::vector<CZVVariant> m_LastKeyValues;  // empty until a full page was read
    std::vector<ZVAdoValue> m_LastKeyParameters;  // the same as the driver gave them
    ZVAdoCommand m_PageCommand = ZVAdoCommand::Null();  // the prepared page statement
    std::vector<ZVAdoParameter> m_PageParameters;
    CZVMSSQLAzureTable* m_pPagedTable = nullptr;  // the table the key was chosen for

    // ---- write internals (CZVMSSQLAzureRecordsetWrite.cpp)
    std::u16string getUpdateQuery();
    // The columns the host set since Edit (empty outside an edit).
    std::vector<bool> ChangedColumns() const;
    // Refuses, saying why, a table whose rows cannot be told apart.
    static void RequireIdentifiable(const zv::RowTable& table, const char16_t* what);
    // Removes the current row from the table: the result's row deleter.
    void DeleteCurrentRow();
    CZVMSSQLAzureField* WriteField(int position) const;
    // The table as the row statements see it, read afresh from the table
    // (its key only when asked for).
    const zv::RowTable& WriteTable(bool withKey = true);
    void RequireRowBuffer() const;
    void RunWrite(const std::u16string& sql, long* affected);
    // Runs an UPDATE that must change exactly one row.
    void RunSingleRow(const std::u16string& sql, const char16_t* what);
    void SwitchIdentityInsert(bool on);
    void ReleaseInsertCommand();
    // Deselects every column and fills the row with the column defaults.
    void StartNewRow(CZVVariant* row);
    std::vector<const CZVVariant*> BulkRowsToWrite() const;
    // One flag per column: the host selected it (empty: it selected none).
    std::vector<bool> SuppliedColumns() const;
    template <class Work>
    void WithIdentityInsertOffAfter(Work&& work);
    // The bulk rows through the driver's bulk copy (CZVMSSQLAzureRecordsetBulk.cpp);
    // false when they must go through INSERT statements.
    bool UpdateAddBulkCopy(const std::vector<const CZVVariant*>& rows);
    bool TableFiresNoTriggersHere();
    zv::RowTable m_WriteTable;
    std::int32_t m_nBulkCopy = 1;
    std::int32_t m_nBulkCopied = 0;
    std::u16string m_strBulkCopyReason;
    std::u16string m_strTriggersTable;  // the table whose triggers were counted
    // The bulk copy of the last batch, kept open for the next batch of the
    // same table and columns (the session ends it before any other
    // statement), and what it was opened for.
    std::unique_ptr<zv::ProviderBulkCopy> m_BulkCopy;
    std::u16string m_strBulkCopyKey;
    bool m_nTableHasTriggers = false;
    std::vector<int> m_InsertShape;  // the columns the prepared INSERT names
    std::vector<zv::TextCut> m_TextCuts;
    std::vector<bool> m_Changed;  // per column: set by the host since Edit

protected:
    // Bulk runs of at most this many rows go as one INSERT ... VALUES, longer
    // ones as INSERT ... SELECT ... UNION ALL (0: always the latter).
    std::size_t m_nBulkValuesRows = zv::kMaxValuesRows;
};
