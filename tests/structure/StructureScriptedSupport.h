#pragma once

// A connection over the scripted provider for the structure unit tests, and
// builders of catalog results in the shapes the servers return.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ado/ZVAdoConstants.h"
#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"
#include "structure/CZVMSSQLAzureTableSet.h"
#include "structure/ZVCatalogQueries.h"
#include "support/ScriptedProvider.h"

namespace structure_test {

using Texts = std::vector<std::u16string>;
using zvtest::ResultSet;

inline std::string U8(const std::u16string& s) { return zv::ToUtf8(s); }

class ScriptedStructureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        provider = zvtest::ScriptedProvider::Create();
        installed = provider->Install();
        CZVMSSQLAzureDatabaseConnectionInfo settings;
        settings.SetHostName(u"srv.example.net");
        settings.SetUserName(u"admin");
        settings.SetUserPass(u"pw");
        settings.SetSchema(u"dbo");
        connection.Create(&settings);
        // The catalog procedures are there unless a test says otherwise.
        connection.SetCatalogWay(zv::catalog::kWayProcedures);
        set.Create(&connection);
        provider->ClearStatements();
    }
    void TearDown() override {
        installed.reset();
        ZVMSSQLAzureDestroy();
    }

    void UseSchema(const std::u16string& schema) {
        static_cast<CZVMSSQLAzureDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo())->SetSchema(schema);
        set.Create(&connection);
        provider->ClearStatements();
    }

    Texts Sent() const { return provider->StatementTexts(); }

    std::shared_ptr<zvtest::ScriptedProvider> provider;
    std::unique_ptr<zv::ScopedDefaultProvider> installed;
    CZVMSSQLAzureDatabaseConnection connection;
    CZVMSSQLAzureTableSet set;
};

// One catalog column row of ColumnsSQL: table, type, name, nullable, length,
// default (null pointer: NULL), precision, scale, identity, ordinal,
// computed definition (null pointer: NULL).
struct ColumnRow {
    const char16_t* table;
    const char16_t* type;
    const char16_t* name;
    const char16_t* nullable;
    int length;
    const char16_t* defaultText;
    int precision;
    int scale;
    int identity;
    int ordinal;
    const char16_t* computed = nullptr;
    int persisted = 0;
    const char16_t* collation = nullptr;  // only where not the database's default
    int datetimePrecision = -1;           // -1: NULL
    const char16_t* seed = u"1";
    const char16_t* increment = u"1";
};

inline ZVAdoValue TextOrNull(const char16_t* text) { return text ? ZVAdoValue(text) : ZVAdoValue::Null(); }
inline ZVAdoValue IntOrNull(int value, bool present) { return present ? ZVAdoValue(value) : ZVAdoValue::Null(); }

inline ResultSet ColumnRows(std::initializer_list<ColumnRow> rows) {
    ResultSet r;
    r.Column(u"TABLE_NAME", adVarWChar, 128)
        .Column(u"DATA_TYPE", adVarWChar, 128)
        .Column(u"COLUMN_NAME", adVarWChar, 128)
        .Column(u"IS_NULLABLE", adVarWChar, 3)
        .Column(u"CHARACTER_MAXIMUM_LENGTH", adInteger)
        .Column(u"COLUMN_DEFAULT", adVarWChar, 4000)
        .Column(u"NUMERIC_PRECISION", adInteger)
        .Column(u"NUMERIC_SCALE", adInteger)
        .Column(u"is_identity", adInteger)
        .Column(u"seed_value", adVarWChar, 40)
        .Column(u"increment_value", adVarWChar, 40)
        .Column(u"ORDINAL_POSITION", adInteger)
        .Column(u"computed_definition", adVarWChar, 4000)
        .Column(u"is_persisted", adInteger)
        .Column(u"collation_name", adVarWChar, 128)
        .Column(u"DATETIME_PRECISION", adInteger)
        .Column(u"default_definition", adVarWChar, 4000)
        .Column(u"default_name", adVarWChar, 128);
    for (const ColumnRow& c : rows) {
        const bool text = c.length != 0;
        r.Row({ZVAdoValue(c.table), ZVAdoValue(c.type), ZVAdoValue(c.name), ZVAdoValue(c.nullable),
               IntOrNull(c.length, text), TextOrNull(c.defaultText), IntOrNull(c.precision, !text),
               IntOrNull(c.scale, !text), IntOrNull(c.identity, c.identity != 0),
               c.identity ? ZVAdoValue(c.seed) : ZVAdoValue::Null(),
               c.identity ? ZVAdoValue(c.increment) : ZVAdoValue::Null(), ZVAdoValue(c.ordinal), TextOrNull(c.computed),
               IntOrNull(c.persisted, c.computed != nullptr), TextOrNull(c.collation),
               IntOrNull(c.datetimePrecision, c.datetimePrecision >= 0),
               // SQL Server gives the same text in both places.
               TextOrNull(c.defaultText), ZVAdoValue::Null()});
    }
    return r;
}

}  // namespace structure_test
