#include "connection/CZVDatabaseConnectionInfo.h"

#include "frame/CZVSerializer.h"

CZVDatabaseConnectionInfo::CZVDatabaseConnectionInfo() = default;

CZVDatabaseConnectionInfo::CZVDatabaseConnectionInfo(const CZVDatabaseConnectionInfo& other)
    : m_nTag(other.m_nTag),
      m_Names(other.m_Names),
      m_strDatabaseName(other.m_strDatabaseName),
      m_strUserName(other.m_strUserName),
      m_strUserPass(other.m_strUserPass),
      m_nFlag(other.m_nFlag) {}

CZVDatabaseConnectionInfo::~CZVDatabaseConnectionInfo() = default;

void CZVDatabaseConnectionInfo::SetTag(int tag) { m_nTag = tag; }
int CZVDatabaseConnectionInfo::GetTag() { return m_nTag; }
int CZVDatabaseConnectionInfo::GetTriggersVersion() { return 0; }

void CZVDatabaseConnectionInfo::Serialize(CZVSerializer* store) {
    store->OpenSection(u"Common", 1);
    store->WriteInt(u"DBType", static_cast<int>(GetDBType()));
    store->WriteString(u"DatabaseName", m_strDatabaseName, 0);
    store->WriteString(u"UserName", m_strUserName, 0);
    store->WriteString(u"UserPass", m_strUserPass, 1);
    store->CloseSection();
}

void CZVDatabaseConnectionInfo::UnSerialize(CZVSerializer* store) {
    store->OpenSection(u"Common", 0);
    m_strDatabaseName = store->ReadString(u"DatabaseName", u"", 0);
    m_strUserName = store->ReadString(u"UserName", u"", 0);
    m_strUserPass = store->ReadString(u"UserPass", u"", 1);
    store->CloseSection();
}

CZVDatabaseConnectionInfo& CZVDatabaseConnectionInfo::operator=(const CZVDatabaseConnectionInfo& other) {
    if (this == &other) return *this;
    m_strDatabaseName = other.m_strDatabaseName;
    m_strUserName = other.m_strUserName;
    m_strUserPass = other.m_strUserPass;
    m_nFlag = other.m_nFlag;
    m_nTag = other.m_nTag;
    m_Names = other.m_Names;
    return *this;
}

std::u16string CZVDatabaseConnectionInfo::GetDatabaseName() const { return m_strDatabaseName; }
void CZVDatabaseConnectionInfo::SetDatabaseName(std::u16string name) { m_strDatabaseName = std::move(name); }
std::u16string CZVDatabaseConnectionInfo::GetDBUserName() const { return m_strUserName; }
void CZVDatabaseConnectionInfo::SetDBUserName(std::u16string name) { m_strUserName = std::move(name); }
std::u16string CZVDatabaseConnectionInfo::GetDBUserPass() const { return m_strUserPass; }
void CZVDatabaseConnectionInfo::SetDBUserPass(std::u16string password) { m_strUserPass = std::move(password); }
int CZVDatabaseConnectionInfo::GetFlag() const { return m_nFlag; }
void CZVDatabaseConnectionInfo::SetFlag(int flag) { m_nFlag = flag; }

CZVDatabaseConnectionInfo::NameSet CZVDatabaseConnectionInfo::GetNameSet() const { return m_Names; }
void CZVDatabaseConnectionInfo::SetNameSet(NameSet names) { m_Names = std::move(names); }
void CZVDatabaseConnectionInfo::AddName(std::u16string name) { m_Names[name] = name; }
int CZVDatabaseConnectionInfo::HasName(const std::u16string& name) const { return m_Names.count(name) ? 1 : 0; }
void CZVDatabaseConnectionInfo::ClearNames() { m_Names.clear(); }
