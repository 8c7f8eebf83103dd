#pragma once

// Values and row steps the writing tests share.

#include <string>
#include <utility>
#include <vector>

#include "data/CZVMSSQLAzureRecordset.h"
#include "frame/CZVVariant.h"
#include "model/CZVFieldInfo.h"
#include "structure/CZVField.h"
#include "structure/CZVTable.h"

namespace zvtest {

inline CZVVariant Num(const char16_t* text) { return CZVVariant(text, dtNumber); }
inline CZVVariant Text(const std::u16string& text) { return CZVVariant(text, dtString); }
inline CZVVariant Bytes(std::vector<unsigned char> b) {
    return CZVVariant(b.data(), static_cast<int>(b.size()), dtBinary);
}

// Adds one row through the parameterised insert: the given columns are
// selected and set, then Update(1).
inline void AddRow(CZVMSSQLAzureRecordset& rs, std::vector<std::pair<int, CZVVariant>> values) {
    ASSERT_EQ(rs.AddNew(), 1);
    for (auto& [position, value] : values) {
        rs.GetTable()->GetField(position)->GetFieldInfo()->SetSelected(1);
        ASSERT_EQ(rs.SetFieldValue(position, &value), 1);
    }
    ASSERT_EQ(rs.Update(1), 1);
}

}  // namespace zvtest
