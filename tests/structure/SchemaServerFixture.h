#pragma once

// A server fixture with fresh schemas of the test's own: the connection's
// settings point at the first; views, functions, foreign keys (also those
// of other schemas that point into them), tables and the schemas are
// dropped when the test ends.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "connection/CZVMSSQLAzureRecordsetQuery.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "support/ServerEnv.h"

namespace structure_test {

class SchemaServerFixture : public ::testing::Test {
protected:
    // Makes `count` schemas named from `prefix`.
    void Open(const std::u16string& prefix, int count) {
        ZV_REQUIRE_SERVER(env);
        ZVMSSQLAzureInit(u"");
        m_initialised = true;
        c = zvtest::Connect(env);
        for (int i = 0; i < count; ++i) {
            schemas.push_back(zvtest::UniqueName(prefix));
            c->RunSQL(u"CREATE SCHEMA " + zv::BracketName(schemas.back()));
        }
        UseSchema(schemas.front());
    }
    void TearDown() override {
        if (c) {
            for (auto it = schemas.rbegin(); it != schemas.rend(); ++it) DropSchema(*it);
            c.reset();
        }
        if (m_initialised) ZVMSSQLAzureDestroy();
    }

    CZVMSSQLAzureDatabaseConnectionInfo* Settings() {
        return static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(c->GetDatabaseConnectionInfo());
    }
    void UseSchema(const std::u16string& schema) {
        Settings()->SetSchema(schema);
        c->GetTableSet()->Create(c.get());
    }
    std::u16string Q(const std::u16string& schema, const std::u16string& name) {
        return zv::BracketName(schema) + u"." + zv::BracketName(name);
    }
    void Run(const std::u16string& sql) { ASSERT_EQ(c->RunSQL(sql), 1) << zv::ToUtf8(sql); }

    // Column 0 of every row, as text.
    std::vector<std::u16string> Column0(const std::u16string& sql) {
        std::vector<std::u16string> out;
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(c.get(), sql, 0);
        for (; !q.GetEOF(); q.MoveNext()) out.push_back(q.GetFieldValue(0)->GetStringValue());
        return out;
    }

    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> c;
    std::vector<std::u16string> schemas;

private:
    void DropSchema(const std::u16string& schema) {
        try {
            const std::u16string id = u"SCHEMA_ID(" + zv::TextLiteral(schema, true) + u")";
            for (const std::u16string& v : Column0(u"SELECT name FROM sys.views WHERE schema_id = " + id))
                c->RunSQL(u"DROP VIEW " + Q(schema, v));
            for (const std::u16string& f :
                 Column0(u"SELECT name FROM sys.objects WHERE type IN ('FN', 'IF', 'TF') AND schema_id = " + id))
                c->RunSQL(u"DROP FUNCTION " + Q(schema, f));
            for (const std::u16string& sql :
                 Column0(u"SELECT N'ALTER TABLE ' + QUOTENAME(SCHEMA_NAME(t.schema_id)) + N'.' + QUOTENAME(t.name) + "
                         u"N' DROP CONSTRAINT ' + QUOTENAME(fk.name) FROM sys.foreign_keys AS fk JOIN sys.tables AS "
                         u"t ON t.object_id = fk.parent_object_id WHERE fk.referenced_object_id IN (SELECT object_id "
                         u"FROM sys.tables WHERE schema_id = " + id + u") OR t.schema_id = " + id))
                c->RunSQL(sql);
            for (const std::u16string& t : Column0(u"SELECT name FROM sys.tables WHERE schema_id = " + id))
                c->RunSQL(u"DROP TABLE " + Q(schema, t));
            c->RunSQL(u"DROP SCHEMA " + zv::BracketName(schema));
        } catch (CZVMSSQLAzureException& e) {
            ADD_FAILURE() << "cleaning up " << zv::ToUtf8(schema) << ": " << zv::ToUtf8(e.GetErrString());
        }
    }

    bool m_initialised = false;
};

}  // namespace structure_test
