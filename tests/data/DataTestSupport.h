#pragma once

// Support of the recordset tests: the given table, a recordset whose
// protected state the tests reach, and a connection to the scripted provider.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "connection/CZVMSSQLAzureDatabaseConnection.h"
#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "data/CZVMSSQLAzureRecordset.h"
#include "data/GivenTable.h"
#include "frame/ZVModule.h"
#include "support/ScriptedProvider.h"

namespace zvtest {

// Reaches the recordset's protected state for tests.
class OpenRecordset : public CZVMSSQLAzureRecordset {
public:
    void SetMode(int mode) { m_nEditMode = mode; }
    void DropResultObject() { m_Recordset = ZVAdoRecordset::Null(); }
    const std::vector<CZVVariant>& RowBuffer() const { return m_RowBuffer; }
    const std::vector<CZVVariant>& AsRead() const { return m_AsRead; }
    int Increment() { return IsIncrement(); }
    ZVAdoValue ToAdo(CZVVariant* v, std::u16string type) { return CZV2Variant(v, std::move(type)); }
    ZVAdoValue ToConvertedAdo(CZVVariant v, std::u16string type) { return CZVVariant2Variant(v, std::move(type)); }
    void ReadInto(int index, CZVVariant& target) { SetValueFieldToVariant(index, target); }
};

// A connection whose statements the scripted provider answers; the
// statements of the login are cleared.
class ScriptedConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZVMSSQLAzureInit(u"");
        m_provider = ScriptedProvider::Create();
        m_installed = m_provider->Install();
        CZVMSSQLAzureDatabaseConnectionInfo s;
        s.SetHostName(u"srv");
        s.SetUserName(u"u");
        s.SetUserPass(u"p");
        s.SetDatabaseName(u"db");
        m_connection.Create(&s);
        m_provider->ClearStatements();
    }
    void TearDown() override {
        m_installed.reset();
        ZVMSSQLAzureDestroy();
    }

    std::shared_ptr<ScriptedProvider> m_provider;
    std::unique_ptr<zv::ScopedDefaultProvider> m_installed;
    CZVMSSQLAzureDatabaseConnection m_connection;
};

}  // namespace zvtest
