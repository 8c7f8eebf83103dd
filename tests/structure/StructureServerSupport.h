#pragma once

// A server fixture for the structure tests: an open connection to the test
// database and two fresh schemas of its own, dropped with every table in
// them when the test ends.

#include <gtest/gtest.h>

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

class StructureServerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ZV_REQUIRE_SERVER(env);
        ZVMSSQLAzureInit(u"");
        connection = zvtest::Connect(env);
        schemaA = zvtest::UniqueName(u"zsa");
        schemaB = zvtest::UniqueName(u"zsb");
        connection->RunSQL(u"CREATE SCHEMA " + zv::BracketName(schemaA));
        connection->RunSQL(u"CREATE SCHEMA " + zv::BracketName(schemaB));
        UseSchema(schemaA);
    }

    void TearDown() override {
        if (connection) {
            for (const std::u16string& schema : {schemaA, schemaB}) DropSchema(schema);
            connection.reset();
        }
        ZVMSSQLAzureDestroy();
    }

    // The schema the connection's table set works in from now on.
    CZVMSSQLAzureTableSet* UseSchema(const std::u16string& schema) {
        static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection->GetDatabaseConnectionInfo())->SetSchema(schema);
        CZVMSSQLAzureTableSet* set = connection->GetTableSet();
        set->Create(connection.get());
        return set;
    }

    int CountTables(const std::u16string& schema, const std::u16string& name) {
        return std::stoi(zv::ToUtf8(zvtest::Scalar(
            *connection, u"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA = " +
                             zv::TextLiteral(schema, true) + u" AND TABLE_NAME = " + zv::TextLiteral(name, true))));
    }

    std::unique_ptr<CZVMSSQLAzureDatabaseConnection> connection;
    std::u16string schemaA;
    std::u16string schemaB;

private:
    // Rows of column 0 of a statement, as text.
    std::vector<std::u16string> Texts(const std::u16string& sql) {
        std::vector<std::u16string> out;
        CZVMSSQLAzureRecordsetQuery q;
        q.Create(connection.get(), sql, 0);
        for (; !q.GetEOF(); q.MoveNext()) out.push_back(q.GetFieldValue(0)->GetStringValue());
        return out;
    }

    // Foreign keys first, then the tables, then the schema.
    void DropSchema(const std::u16string& schema) {
        try {
            const std::u16string s = zv::TextLiteral(schema, true);
            const std::u16string prefix = zv::BracketName(schema) + u".";
            for (const std::u16string& drop :
                 Texts(u"SELECT N'ALTER TABLE ' + QUOTENAME(t.name) + N' DROP CONSTRAINT ' + QUOTENAME(fk.name) FROM "
                       u"sys.foreign_keys fk JOIN sys.tables t ON t.object_id = fk.parent_object_id WHERE "
                       u"t.schema_id = SCHEMA_ID(" + s + u")")) {
                connection->RunSQL(zv::ReplaceAll(drop, u"ALTER TABLE ", u"ALTER TABLE " + prefix));
            }
            for (const std::u16string& table : Texts(u"SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE "
                                                     u"TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = " + s)) {
                connection->RunSQL(u"DROP TABLE " + prefix + zv::BracketName(table));
            }
            connection->RunSQL(u"DROP SCHEMA " + zv::BracketName(schema));
        } catch (CZVMSSQLAzureException& e) {
            ADD_FAILURE() << "cleaning up schema " << zv::ToUtf8(schema) << ": " << zv::ToUtf8(e.GetErrString());
        }
    }
};

}  // namespace structure_test
