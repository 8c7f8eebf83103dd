// Fuzz harness of index descriptions: any definition text is parsed into
// column entries, and the CREATE INDEX statement and the constraint clause
// made from them keep every name in brackets; outside the brackets there are
// only the statement's own keywords and punctuation.
#include "FuzzTarget.h"

#include <memory>

#include "dialect/CZVMSSQLAzureDatabaseInfo.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"

using zv::fuzz::Show;

namespace {

// The bracketed names of a statement in order; false when text outside the
// brackets is anything but upper-case keywords, digits, blanks and
// punctuation, or a bracket is not closed.
bool SplitNames(const std::u16string& sql, std::vector<std::u16string>& names) {
    for (std::size_t i = 0; i < sql.size();) {
        const char16_t c = sql[i++];
        if (c == u'[') {
            std::u16string name;
            if (!zv::ReadQuoted(sql, i, u']', name)) return false;
            names.push_back(name);
        } else if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u' ' || c == u'_' || c == u'(' ||
                     c == u')' || c == u',' || c == u'.' || c == u';' || c == u'=')) {
            return false;
        }
    }
    return true;
}

}  // namespace

ZV_FUZZ_TARGET(index_info) {
    zv::fuzz::Input in(data, size);
    const unsigned flags = in.Byte();
    const std::u16string tableName = in.PieceLatin1();
    const std::u16string schema = in.PieceLatin1();
    const std::u16string indexName = in.PieceLatin1();
    std::u16string definition = in.RestLatin1();
    if (tableName.empty() || indexName.empty()) return 0;

    auto db = std::make_unique<CZVMSSQLAzureDatabaseInfo>();
    db->SetVersion(u"Microsoft SQL Server 2019 ");
    auto* table = new CZVMSSQLAzureTableInfo();
    table->SetName(tableName);
    table->SetSrcName(tableName);
    table->SetTableSchema(schema);
    db->AddTable(table);

    auto* index = new CZVMSSQLAzureIndexInfo();
    index->SetName(indexName);
    index->SetSrcName(indexName);
    index->SetUnique(flags & 1);
    index->SetPrimaryKey((flags >> 1) & 1);
    index->SetClustered((flags >> 2) & 1);
    index->ParseIndexInfo(definition);
    for (CZVIndexFieldInfo* entry : index->fields) {
        const std::u16string& n = entry->FieldName;
        ZV_FUZZ_CHECK(!n.empty() && n == zv::Trim(n), Show(n) + " from " + Show(definition));
        if (table->GetFieldByName(n)) continue;
        auto* column = new CZVMSSQLAzureFieldInfo();
        column->SetName(n);
        column->SetSrcName(n);
        column->SetSQLType(u"INT");
        table->AddField(column);
    }
    table->AddIndex(index);
    index->BindColumns();
    if (index->fields.empty()) return 0;

    std::vector<std::u16string> columns;
    for (CZVIndexFieldInfo* entry : index->fields) columns.push_back(table->GetFieldByID(entry->GetFieldID())->GetName());

    std::vector<std::u16string> names;
    const std::u16string create = index->CreateCommandIndex();
    ZV_FUZZ_CHECK(SplitNames(create, names), Show(create));
    // The names as the descriptions keep them (trimmed, as names are).
    std::vector<std::u16string> expected{index->GetName()};
    if (!table->GetTableSchema().empty()) expected.push_back(table->GetTableSchema());
    expected.push_back(table->GetName());
    expected.insert(expected.end(), columns.begin(), columns.end());
    ZV_FUZZ_CHECK(names == expected, Show(create));

    names.clear();
    const std::u16string constraint = index->BuildIndexInfo();
    ZV_FUZZ_CHECK(SplitNames(constraint, names), Show(constraint));
    expected = {index->GetName()};
    expected.insert(expected.end(), columns.begin(), columns.end());
    ZV_FUZZ_CHECK(names == expected, Show(constraint));
    return 0;
}
