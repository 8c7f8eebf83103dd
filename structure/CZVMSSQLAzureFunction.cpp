// The placeholder user function: replaced in the settings' schema by one that returns NULL.

#include "structure/CZVMSSQLAzureFunction.h"

#include "connection/CZVDatabaseConnection.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/ZVViewDefinition.h"

CZVFunction::CZVFunction() = default;
CZVFunction::~CZVFunction() = default;

CZVMSSQLAzureFunction::CZVMSSQLAzureFunction() = default;
CZVMSSQLAzureFunction::CZVMSSQLAzureFunction(const CZVMSSQLAzureFunction& other) = default;
CZVMSSQLAzureFunction& CZVMSSQLAzureFunction::operator=(const CZVMSSQLAzureFunction& other) = default;
CZVMSSQLAzureFunction::~CZVMSSQLAzureFunction() = default;

void CZVMSSQLAzureFunction::SetDBConnection(CZVDatabaseConnection* connection) { m_pConnection = connection; }

std::u16string CZVMSSQLAzureFunction::DropSQL(const std::u16string& schema, const std::u16string& name) {
    const std::u16string full = zv::BracketName(schema) + u"." + zv::BracketName(name);
    return zv::Format(u"IF  EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(%s) AND xtype in (N'FN', "
                      u"N'IF', N'TF')) \t\tDROP FUNCTION %s",
                      zv::TextLiteral(full, true), full);
}

std::u16string CZVMSSQLAzureFunction::CreateSQL(const std::u16string& schema, const std::u16string& name) {
    return zv::Format(u"CREATE  FUNCTION %s.%s() RETURNS INT AS BEGIN RETURN NULL END", zv::BracketName(schema),
                      zv::BracketName(name));
}

void CZVMSSQLAzureFunction::Write() {
    if (m_pConnection == nullptr) throw CZVMSSQLAzureException(u"The function has no connection to be created on", 1);
    if (m_strName.empty()) throw CZVMSSQLAzureException(u"A function needs a name to be created", 1);
    const std::u16string schema = zv::SettingsSchema(m_pConnection);
    m_pConnection->RunSQL(DropSQL(schema, m_strName));
    m_pConnection->RunSQL(CreateSQL(schema, m_strName));
}
