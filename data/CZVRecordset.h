#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/ZVExport.h"

class CZVVariant;
class CZVTable;
class CZVTableSet;
class CZVFilterInfo;
class CZVDatabaseConnection;

// The kind of single-row statement text getDiffQuery writes.
enum QUERY_TYPE {
    qtInsert = 0,    // INSERT of the row buffer
    qtUpdate = 1,    // the UPDATE of the current edit
    qtDelete = 2,    // DELETE of the row buffer's row
    qtUnUpdate = 3,  // the reverse of the last UPDATE built
};

// The cursor over one table's rows, as the host drives every driver's table
// data: opened on a table (whole, filtered or page by page on a key), walked
// with the moves, read and written column by column as CZVVariant values.
//
//   recordset.SetQuantizationParameters(500);
//   while (more) {
//       more = recordset.GetNextRecordset(table, filter, 1);
//       for (; !recordset.GetEOF(); recordset.MoveNext()) use(recordset.GetFieldValue(0));
//   }
//
// Flags and results are integers, non-zero meaning true or success.
class ZV_EXPORT CZVRecordset {
public:
    CZVRecordset();
    virtual ~CZVRecordset();

    virtual long GetRecordCount() = 0;
    // Opens the table, or its next page when paged is non-zero: 1 when a
    // further page may follow, 0 when the table is finished.
    virtual int GetNextRecordset(CZVTable* table, CZVFilterInfo* filter, int paged) = 0;
    virtual int SetSort(std::u16string name, int ascending) = 0;
    virtual int SetSort(int position, int ascending) = 0;
    virtual int GetFieldCount() = 0;
    virtual int MoveOffset(long count) = 0;
    virtual int MoveNext() = 0;
    virtual int MovePrev() = 0;
    virtual int MoveFirst() = 0;
    virtual int GetEOF() = 0;
    virtual int Edit() = 0;
    virtual int IsEditMode() = 0;
    virtual int DeleteRecord() = 0;
    virtual int AddNew() = 0;
    virtual int AddBulk(CZVVariant* row) = 0;
    virtual int Update(int apply) = 0;
    // The value of a column of the current row; owned by the recordset and
    // overwritten by the next call.
    virtual CZVVariant* GetFieldValue(std::u16string name) = 0;
    virtual CZVVariant* GetFieldValue(int position) = 0;
    virtual int SetFieldValue(std::u16string name, CZVVariant* value) = 0;
    virtual int SetFieldValue(int position, CZVVariant* value) = 0;
    virtual CZVDatabaseConnection* GetDatabaseConnection() = 0;
    virtual CZVTableSet* GetTableSet() = 0;
    virtual CZVTable* GetTable() = 0;
    // The statement text of a single-row change; empty here.
    virtual std::u16string getDiffQuery(QUERY_TYPE kind);
    // The rows of the next bulk insert; the caller keeps owning the arrays.
    virtual void SetBulkRows(std::vector<CZVVariant*> rows);
    // Rows per page; nothing here.
    virtual void SetQuantizationParameters(unsigned int pageSize);

protected:
    std::uint32_t m_nQuantSize = 100;
    std::int32_t m_nTotalRows = 0;
    std::vector<CZVVariant*> m_BulkRows;
};
