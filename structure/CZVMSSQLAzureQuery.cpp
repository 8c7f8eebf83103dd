// A view created on the server from its description.

#include "structure/CZVMSSQLAzureQuery.h"

#include "connection/CZVDatabaseConnection.h"
#include "dialect/CZVMSSQLAzureQueryInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVSqlQuote.h"
#include "frame/ZVString.h"
#include "structure/ZVViewDefinition.h"

CZVQuery::~CZVQuery() = default;

namespace {
CZVQueryInfo* CloneOf(const CZVQueryInfo* info) {
    return info != nullptr ? static_cast<CZVQueryInfo*>(info->Clone(0)) : nullptr;
}
}  // namespace

CZVMSSQLAzureQuery::CZVMSSQLAzureQuery() = default;
CZVMSSQLAzureQuery::CZVMSSQLAzureQuery(CZVMSSQLAzureQueryInfo* info) : m_pQueryInfo(CloneOf(info)) {}
CZVMSSQLAzureQuery::CZVMSSQLAzureQuery(const CZVMSSQLAzureQuery& other)
    : m_pConnection(other.m_pConnection), m_pQueryInfo(CloneOf(other.m_pQueryInfo)),
      m_nCountParams(other.m_nCountParams) {}

CZVMSSQLAzureQuery& CZVMSSQLAzureQuery::operator=(const CZVMSSQLAzureQuery& other) {
    if (this == &other) return *this;
    CZVQueryInfo* copy = CloneOf(other.m_pQueryInfo);
    delete m_pQueryInfo;
    m_pQueryInfo = copy;
    m_pConnection = other.m_pConnection;
    m_nCountParams = other.m_nCountParams;
    return *this;
}

CZVMSSQLAzureQuery::~CZVMSSQLAzureQuery() { delete m_pQueryInfo; }

CZVQueryInfo* CZVMSSQLAzureQuery::GetQueryInfo() { return m_pQueryInfo; }
void CZVMSSQLAzureQuery::SetDBConnection(CZVDatabaseConnection* connection) { m_pConnection = connection; }

void CZVMSSQLAzureQuery::Create(CZVMSSQLAzureDatabaseConnection*, std::u16string name, std::u16string sql) {
    auto* info = new CZVMSSQLAzureQueryInfo();
    info->SetName(name);
    info->SetSrcName(name);
    info->SetSQL(std::move(sql));
    delete m_pQueryInfo;
    m_pQueryInfo = info;
}

std::u16string CZVMSSQLAzureQuery::BuildCreateSQL(CZVQueryInfo* info, const std::u16string& schema) {
    if (info == nullptr) throw CZVMSSQLAzureException(-3);
    // A description read back from a server carries its SELECT as text and
    // no statement trees; the trees of an empty select list write "SELECT ".
    const std::u16string select = info->selectList.size() != 0 ? info->BuildQuerySQL() : info->GetSQL();
    if (zv::Trim(select).empty())
        throw CZVMSSQLAzureException(u"The view " + info->GetName() + u" has no SELECT statement to create it from", 1);
    return u"CREATE VIEW " + zv::BracketName(schema) + u"." + zv::BracketName(info->GetName()) + u" AS (" + select +
           u")";
}

void CZVMSSQLAzureQuery::Write() {
    if (m_pConnection == nullptr) throw CZVMSSQLAzureException(u"The view has no connection to be created on", 1);
    m_pConnection->RunSQL(BuildCreateSQL(m_pQueryInfo, zv::SettingsSchema(m_pConnection)));
}
