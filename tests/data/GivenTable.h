#pragma once

// A table object with columns and keys given by its user, for recordset
// tests and benchmarks that must not depend on reading the catalog: every
// statement the recordset sends still goes through the connection.

#include <memory>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureFieldInfo.h"
#include "dialect/CZVMSSQLAzureIndexInfo.h"
#include "dialect/CZVMSSQLAzureTableInfo.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureField.h"
#include "structure/CZVMSSQLAzureTable.h"

namespace zvtest {

struct ColumnSpec {
    std::u16string name;
    std::u16string type;
    long length = 0;
    int nullable = 1;
    int identity = 0;
    long scale = 0;
};

struct KeySpec {
    std::vector<std::u16string> columns;
    bool primary = true;  // else a unique index
};

class GivenTable : public CZVMSSQLAzureTable {
public:
    GivenTable(CZVMSSQLAzureDatabaseConnection* connection, std::u16string schema, std::u16string name,
               const std::vector<ColumnSpec>& columns, std::vector<KeySpec> keys = {})
        : m_keys(std::move(keys)) {
        m_pConnection = connection;
        m_strSchema = std::move(schema);
        m_strName = std::move(name);
        for (const ColumnSpec& c : columns) {
            auto field = std::make_unique<CZVMSSQLAzureField>();
            auto* info = static_cast<CZVMSSQLAzureFieldInfo*>(field->GetFieldInfo());
            info->SetName(c.name);
            info->SetSrcName(c.name);
            info->SetSQLType(c.type);
            info->SetSQLLength(c.length);
            info->SetSQLScale(c.scale);
            info->SetNULLable(c.nullable);
            info->SetAutoIncrement(c.identity);
            m_Fields.push_back(std::move(field));
        }
    }

    int GetFieldIndexByName(std::u16string name) override {
        for (std::size_t i = 0; i < m_Fields.size(); ++i)
            if (zv::EqualsNoCase(m_Fields[i]->GetFieldName(), name)) return static_cast<int>(i);
        return -1;
    }
    std::u16string GetFieldName(int position) override {
        CZVMSSQLAzureField* f = GetMSSQLField(position);
        return f ? f->GetFieldName() : std::u16string();
    }
    CZVTableInfo* GetTableInfo() override {
        m_info = std::make_unique<CZVMSSQLAzureTableInfo>();
        m_info->SetName(m_strName);
        m_info->SetTableSchema(m_strSchema);
        for (auto& f : m_Fields)
            m_info->AddField(new CZVMSSQLAzureFieldInfo(*static_cast<CZVMSSQLAzureFieldInfo*>(f->GetFieldInfo())));
        int n = 0;
        for (const KeySpec& k : m_keys) {
            auto* index = new CZVMSSQLAzureIndexInfo();
            index->SetName(zv::Format(u"key%d", ++n));
            index->SetPrimaryKey(k.primary ? 1 : 0);
            index->SetUnique(1);
            for (const auto& c : k.columns) {
                auto* column = new CZVMSSQLAzureIndexFieldInfo();
                column->FieldName = c;
                index->fields.push_back(column);
            }
            m_info->AddIndex(index);
        }
        return m_info.get();
    }

private:
    std::vector<KeySpec> m_keys;
    std::unique_ptr<CZVMSSQLAzureTableInfo> m_info;
};

}  // namespace zvtest
