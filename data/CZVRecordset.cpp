// The bodies the abstract recordset gives every driver: no diff texts, the bulk rows kept as given, no paging.
#include "data/CZVRecordset.h"

#include <utility>

CZVRecordset::CZVRecordset() = default;

CZVRecordset::~CZVRecordset() = default;

std::u16string CZVRecordset::getDiffQuery(QUERY_TYPE) { return std::u16string(); }

void CZVRecordset::SetBulkRows(std::vector<CZVVariant*> rows) { m_BulkRows = std::move(rows); }

void CZVRecordset::SetQuantizationParameters(unsigned int) {}
