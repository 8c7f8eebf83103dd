#pragma once

#include <cstdint>
#include <string>

#include "frame/CZVVariant.h"
#include "frame/ZVExport.h"

class CZVSerializer;
class CZVClassFactory;
class CZVFieldInfo;

// Result of validating a description: 0 when it is correct, otherwise the
// first fault found.
enum ZVTypeErrors : std::int32_t {
    teNone = 0,
    teNotSelected = 1,
    teBadName = 3,
    teIndexColumns = 4,
    teForeignKeyColumns = 5,
    teForeignKeyCycle = 6,
    teForeignKeySelf = 9,
    teDuplicateName = 12,
    teForeignKeyTypeMismatch = 52,
    teIndexOnLargeObject = 53,
    teForeignKeyNoKey = 58,
    teAutoIncrementNotIndexed = 103,
    teRequiredColumnNotSelected = 115,
    teNoClusteredIndex = 117,
    // An expression (default, computed column, CHECK, index filter) or a
    // collation name that cannot be written into a statement as it is.
    teBadExpression = 118,
};

// The database system a description belongs to. Values of other systems of
// the host are stored and copied without being interpreted.
enum DBTypes : std::int32_t {
    dbNone = 0,
    dbSameDialect = 8,
    dbMSSQLAzure = 20,
};

// Referential action of a foreign key (update and delete).
enum ForeignActions : std::int32_t {
    faNoAction = 0,
    faNoActionAlias = 1,
    faCascade = 2,
    faSetNull = 3,
    faSetDefault = 4,
};

// Base of every description (database, table, column, index, foreign key,
// view): identity, names, selection, case mode and the mapping state the
// host fills while it maps an object from one database system to another.
class ZV_EXPORT CZVObjectInfo {
public:
    CZVObjectInfo();
    CZVObjectInfo(const CZVObjectInfo& other);
    CZVObjectInfo& operator=(const CZVObjectInfo& other);

    virtual ~CZVObjectInfo();
    virtual int GetSelected() const;
    virtual void SetSelected(int selected);
    virtual short GetLowerCase() const;
    virtual void SetLowerCase(short lowerCase);
    virtual std::u16string GetID() const;
    virtual void SetID(std::u16string id);
    virtual void GenerateID();
    virtual std::u16string GetName() const;
    virtual void SetName(std::u16string name);
    virtual std::u16string GetSrcName() const;
    virtual void SetSrcName(std::u16string name);
    virtual DBTypes GetDBType() const;
    virtual std::u16string GetType() const;
    virtual void SetType(std::u16string type);
    virtual std::u16string GetSrcType() const;
    virtual void SetSrcType(std::u16string type);
    virtual std::u16string GetTypeMappedString() const;
    // Meaningful on column descriptions, which rebuild the text from their
    // SQL type and collation; does nothing on other descriptions.
    virtual void RefreshTypeMappedString();
    virtual std::u16string GetTypeMapped() const;
    virtual void SetTypeMapped(std::u16string type);
    virtual long GetLength() const;
    virtual void SetLength(long length);
    virtual long GetLengthMapped() const;
    virtual void SetLengthMapped(long length);
    virtual long GetScale() const;
    virtual void SetScale(long scale);
    virtual long GetScaleMapped() const;
    virtual void SetScaleMapped(long scale);
    virtual int GetState() const;
    virtual void SetState(int state);
    virtual ZVTypeErrors GetCorrect();
    virtual void SetCorrect(ZVTypeErrors correct);
    virtual DBTypes GetDbTypeSrcLast() const;
    virtual void SetDbTypeSrcLast(DBTypes type);
    virtual DBTypes GetDbTypeSrcCur() const;
    virtual void SetDbTypeSrcCur(DBTypes type);
    virtual int GetAutoIncrMapped() const;
    virtual void SetAutoIncrMapped(int flag);
    virtual int GetUnsignedMapped() const;
    virtual void SetUnsignedMapped(int flag);
    virtual int GetIndexOff() const;
    virtual void SetIndexOff(int flag);
    // Writes the common state into the subsections "Options" and "Common"
    // of the section the caller opened for the object.
    virtual void Serialize(CZVSerializer* store);
    // Reads the common state back; missing keys leave defaults.
    virtual void UnSerialize(CZVSerializer* store, CZVClassFactory* factory);
    // Takes over the mapping state of another description (not ID, SrcName).
    virtual void ConfigureFrom(CZVObjectInfo* source);
    // A new deep copy of the concrete object (IDs kept).
    virtual CZVObjectInfo* Clone(int flag) const = 0;
    virtual bool operator==(CZVObjectInfo& other) = 0;
    virtual bool operator!=(CZVObjectInfo& other) = 0;

    // The stored generic data type (column descriptions derive theirs from
    // the SQL type through GetDataType).
    DataTypes GetStoredDataType() const;
    void SetStoredDataType(DataTypes type);

    // Work flags used by view descriptions while they validate and resolve
    // names; not stored, not compared.
    int GetWorkFlag1() const;
    void SetWorkFlag1(int flag);
    int GetWorkFlag2() const;
    void SetWorkFlag2(int flag);

    // The text with the case mode applied (1 upper, 2 lower, else as is).
    std::u16string ApplyCase(const std::u16string& text) const;

    // A new ID in the 38-character braced upper-case GUID form; empty when
    // no GUID could be made.
    static std::u16string NewGuidText();

protected:
    std::u16string m_strID;
    std::u16string m_strSrcName;
    std::u16string m_strType;
    std::u16string m_strTypeMapped;
    std::u16string m_strTypeMappedString;
    std::int32_t m_nLength = -1;
    std::int32_t m_nLengthMapped = -1;
    std::int32_t m_nScale = 0;
    std::int32_t m_nScaleMapped = 0;
    std::int32_t m_nDataType = 0;
    std::int32_t m_nState = 1;
    ZVTypeErrors m_nCorrect = teNone;
    DBTypes m_nDbTypeSrcLast = dbNone;
    DBTypes m_nDbTypeSrcCur = dbNone;
    std::int32_t m_nAutoIncrMapped = 0;
    std::int32_t m_nUnsignedMapped = 0;
    std::int32_t m_nIndexOff = 0;
    std::u16string m_strName;
    std::int32_t m_nSelected = 1;
    std::int16_t m_nLowerCase = 0;
    std::int32_t m_nWorkFlag1 = 0;
    std::int32_t m_nWorkFlag2 = 0;
};

// Common base of column descriptions.
class ZV_EXPORT CZVSourceFildInfo : public CZVObjectInfo {
public:
    CZVSourceFildInfo() = default;
    CZVSourceFildInfo(const CZVSourceFildInfo& other) = default;
    CZVSourceFildInfo& operator=(const CZVSourceFildInfo& other) = default;
    ~CZVSourceFildInfo() override;
};

// Common base of table and view descriptions: descriptions that have columns.
class ZV_EXPORT CZVSourceInfo : public CZVObjectInfo {
public:
    CZVSourceInfo() = default;
    CZVSourceInfo(const CZVSourceInfo& other) = default;
    CZVSourceInfo& operator=(const CZVSourceInfo& other) = default;
    ~CZVSourceInfo() override;

    // Member columns by ID, name (GetName) or source name, without regard
    // to case; null when none.
    virtual CZVFieldInfo* GetFieldByID(std::u16string id) = 0;
    virtual CZVFieldInfo* GetFieldByName(std::u16string name) = 0;
    virtual CZVFieldInfo* GetFieldBySrcName(std::u16string name) = 0;
    // Validation of the object with its members; allSelected asks that
    // every member column be selected.
    virtual ZVTypeErrors GetCorrectAll(int allSelected) = 0;
};
