#pragma once

#include <map>
#include <string>

#include "frame/ZVExport.h"
#include "model/CZVObjectInfo.h"

class CZVSerializer;
class CZVDatabaseInfo;

// Database-neutral connection settings: the database to work in, generic
// credentials, a tag for the host and the set of table names to work with.
class ZV_EXPORT CZVDatabaseConnectionInfo {
public:
    // Names of tables to work with (case-sensitive; keys equal values).
    using NameSet = std::map<std::u16string, std::u16string>;

    CZVDatabaseConnectionInfo();
    CZVDatabaseConnectionInfo(const CZVDatabaseConnectionInfo& other);

    virtual ~CZVDatabaseConnectionInfo();
    virtual void SetTag(int tag);
    virtual int GetTag();
    virtual int GetTriggersVersion();
    virtual DBTypes GetDBType() = 0;
    virtual int IsFileWriter() = 0;
    virtual std::u16string GetDatabaseNameShort() = 0;
    // A short text describing the settings for people; never shows a password.
    virtual std::u16string GetDatabaseConnectionInfo() = 0;
    // A new copy owned by the caller.
    virtual CZVDatabaseConnectionInfo* Clone() = 0;
    // Writes the generic part into the section "Common" of the current section.
    virtual void Serialize(CZVSerializer* store);
    virtual void UnSerialize(CZVSerializer* store);
    // Copies database name, generic credentials, flag and tag, and replaces
    // the name set; nothing when given itself.
    virtual CZVDatabaseConnectionInfo& operator=(const CZVDatabaseConnectionInfo& other);

    std::u16string GetDatabaseName() const;
    void SetDatabaseName(std::u16string name);
    // The generic credentials (travel only through "Common" and copying).
    std::u16string GetDBUserName() const;
    void SetDBUserName(std::u16string name);
    std::u16string GetDBUserPass() const;
    void SetDBUserPass(std::u16string password);
    int GetFlag() const;
    void SetFlag(int flag);

    // The name set: when not empty, structure reading reads only the tables
    // whose names are in it.
    NameSet GetNameSet() const;
    void SetNameSet(NameSet names);
    void AddName(std::u16string name);
    int HasName(const std::u16string& name) const;
    void ClearNames();
    // Puts the name (or, with useSrcName non-zero, the source name) of every
    // selected table description of the database into the name set.
    void FillNameSet(CZVDatabaseInfo* database, int useSrcName);

protected:
    int m_nTag = 0;
    NameSet m_Names;
    std::u16string m_strDatabaseName;
    std::u16string m_strUserName;
    std::u16string m_strUserPass;
    int m_nFlag = 1;
};
