#include "model/CZVObjectInfo.h"

#include <uuid/uuid.h>

#include "frame/CZVSerializer.h"
#include "frame/ZVString.h"

CZVObjectInfo::CZVObjectInfo() { GenerateID(); }

CZVObjectInfo::CZVObjectInfo(const CZVObjectInfo& other) = default;
CZVObjectInfo& CZVObjectInfo::operator=(const CZVObjectInfo& other) = default;
CZVObjectInfo::~CZVObjectInfo() = default;

std::u16string CZVObjectInfo::NewGuidText() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37] = {};
    uuid_unparse_upper(id, text);
    std::u16string result = zv::FromAscii(text);
    if (result.size() != 36) return std::u16string();
    return u"{" + result + u"}";
}

std::u16string CZVObjectInfo::ApplyCase(const std::u16string& text) const {
    if (m_nLowerCase == 1) return zv::ToUpper(text);
    if (m_nLowerCase == 2) return zv::ToLower(text);
    return text;
}

int CZVObjectInfo::GetSelected() const { return m_nSelected; }
void CZVObjectInfo::SetSelected(int selected) { m_nSelected = selected; }
short CZVObjectInfo::GetLowerCase() const { return m_nLowerCase; }
void CZVObjectInfo::SetLowerCase(short lowerCase) { m_nLowerCase = lowerCase; }
std::u16string CZVObjectInfo::GetID() const { return m_strID; }
void CZVObjectInfo::SetID(std::u16string id) { m_strID = std::move(id); }

void CZVObjectInfo::GenerateID() {
    std::u16string id = NewGuidText();
    if (!id.empty()) m_strID = std::move(id);
}

std::u16string CZVObjectInfo::GetName() const { return ApplyCase(m_strName); }
void CZVObjectInfo::SetName(std::u16string name) { m_strName = zv::Trim(name); }
std::u16string CZVObjectInfo::GetSrcName() const { return m_strSrcName; }
void CZVObjectInfo::SetSrcName(std::u16string name) { m_strSrcName = std::move(name); }
DBTypes CZVObjectInfo::GetDBType() const { return dbNone; }
std::u16string CZVObjectInfo::GetType() const { return ApplyCase(m_strType); }
void CZVObjectInfo::SetType(std::u16string type) { m_strType = zv::Trim(type); }
std::u16string CZVObjectInfo::GetSrcType() const { return ApplyCase(m_strType); }
void CZVObjectInfo::SetSrcType(std::u16string type) { m_strType = zv::Trim(type); }
std::u16string CZVObjectInfo::GetTypeMappedString() const { return ApplyCase(m_strTypeMappedString); }
void CZVObjectInfo::RefreshTypeMappedString() {}
std::u16string CZVObjectInfo::GetTypeMapped() const { return ApplyCase(m_strTypeMapped); }
void CZVObjectInfo::SetTypeMapped(std::u16string type) { m_strTypeMapped = zv::Trim(type); }
long CZVObjectInfo::GetLength() const { return m_nLength; }
void CZVObjectInfo::SetLength(long length) { m_nLength = static_cast<std::int32_t>(length); }
long CZVObjectInfo::GetLengthMapped() const { return m_nLengthMapped; }
void CZVObjectInfo::SetLengthMapped(long length) { m_nLengthMapped = static_cast<std::int32_t>(length); }
long CZVObjectInfo::GetScale() const { return m_nScale; }
void CZVObjectInfo::SetScale(long scale) { m_nScale = static_cast<std::int32_t>(scale); }
long CZVObjectInfo::GetScaleMapped() const { return m_nScaleMapped; }
void CZVObjectInfo::SetScaleMapped(long scale) { m_nScaleMapped = static_cast<std::int32_t>(scale); }
int CZVObjectInfo::GetState() const { return m_nState; }
void CZVObjectInfo::SetState(int state) { m_nState = state; }
ZVTypeErrors CZVObjectInfo::GetCorrect() { return m_nCorrect; }
void CZVObjectInfo::SetCorrect(ZVTypeErrors correct) { m_nCorrect = correct; }
DBTypes CZVObjectInfo::GetDbTypeSrcLast() const { return m_nDbTypeSrcLast; }
void CZVObjectInfo::SetDbTypeSrcLast(DBTypes type) { m_nDbTypeSrcLast = type; }
DBTypes CZVObjectInfo::GetDbTypeSrcCur() const { return m_nDbTypeSrcCur; }
void CZVObjectInfo::SetDbTypeSrcCur(DBTypes type) { m_nDbTypeSrcCur = type; }
int CZVObjectInfo::GetAutoIncrMapped() const { return m_nAutoIncrMapped; }
void CZVObjectInfo::SetAutoIncrMapped(int flag) { m_nAutoIncrMapped = flag; }
int CZVObjectInfo::GetUnsignedMapped() const { return m_nUnsignedMapped; }
void CZVObjectInfo::SetUnsignedMapped(int flag) { m_nUnsignedMapped = flag; }
int CZVObjectInfo::GetIndexOff() const { return m_nIndexOff; }
void CZVObjectInfo::SetIndexOff(int flag) { m_nIndexOff = flag; }

void CZVObjectInfo::Serialize(CZVSerializer* store) {
    if (!store) return;
    store->OpenSection(u"Options", 1);
    store->WriteInt(u"Selected", m_nSelected);
    store->WriteInt(u"LowerCase", static_cast<int>(m_nLowerCase));
    store->CloseSection();

    store->OpenSection(u"Common", 1);
    store->WriteString(u"Name", m_strName, 0);
    store->WriteString(u"Type", m_strType, 0);
    store->WriteString(u"TypeMapped", m_strTypeMapped, 0);
    store->WriteString(u"TypeMappedString", m_strTypeMappedString, 0);
    store->WriteString(u"SrcName", m_strSrcName, 0);
    store->WriteInt(u"Length", m_nLength);
    store->WriteInt(u"LengthMapped", m_nLengthMapped);
    store->WriteInt(u"Scale", m_nScale);
    store->WriteInt(u"ScaleMapped", m_nScaleMapped);
    store->WriteInt(u"DataType", m_nDataType);
    store->WriteInt(u"State", m_nState);
    store->WriteInt(u"Correct", static_cast<int>(m_nCorrect));
    store->WriteInt(u"DbTypeSrcLast", static_cast<int>(m_nDbTypeSrcLast));
    store->WriteInt(u"DbTypeSrcCur", static_cast<int>(m_nDbTypeSrcCur));
    store->WriteInt(u"AutoIncrMapped", m_nAutoIncrMapped);
    store->WriteInt(u"UnsignedMapped", m_nUnsignedMapped);
    store->WriteInt(u"IndexOff", m_nIndexOff);
    store->CloseSection();
}

void CZVObjectInfo::UnSerialize(CZVSerializer* store, CZVClassFactory* /*factory*/) {
    if (!store) return;
    store->OpenSection(u"Options", 0);
    // Older stores kept the source name among the options; it serves as the
    // default of the one in "Common".
    m_strSrcName = store->ReadString(u"SrcName", std::u16string(), 0);
    m_nSelected = store->ReadInt(u"Selected", 1);
    m_nLowerCase = static_cast<std::int16_t>(store->ReadInt(u"LowerCase", 0));
    store->CloseSection();

    store->OpenSection(u"Common", 0);
    m_strName = store->ReadString(u"Name", std::u16string(), 0);
    m_strType = store->ReadString(u"Type", std::u16string(), 0);
    m_strTypeMapped = store->ReadString(u"TypeMapped", std::u16string(), 0);
    m_strTypeMappedString = store->ReadString(u"TypeMappedString", std::u16string(), 0);
    m_strSrcName = store->ReadString(u"SrcName", m_strSrcName, 0);
    m_nLength = store->ReadInt(u"Length", m_nLength);
    m_nLengthMapped = store->ReadInt(u"LengthMapped", m_nLengthMapped);
    m_nScale = store->ReadInt(u"Scale", m_nScale);
    m_nScaleMapped = store->ReadInt(u"ScaleMapped", m_nScaleMapped);
    m_nDataType = store->ReadInt(u"DataType", 0);
    m_nState = store->ReadInt(u"State", 0);
    m_nCorrect = static_cast<ZVTypeErrors>(store->ReadInt(u"Correct", 0));
    m_nDbTypeSrcLast = static_cast<DBTypes>(store->ReadInt(u"DbTypeSrcLast", 0));
    m_nDbTypeSrcCur = static_cast<DBTypes>(store->ReadInt(u"DbTypeSrcCur", 0));
    m_nAutoIncrMapped = store->ReadInt(u"AutoIncrMapped", 0);
    m_nUnsignedMapped = store->ReadInt(u"UnsignedMapped", 0);
    m_nIndexOff = store->ReadInt(u"IndexOff", 0);
    store->CloseSection();
}

void CZVObjectInfo::ConfigureFrom(CZVObjectInfo* source) {
    if (!source || source == this) return;
    m_strName = source->GetName();
    m_strType = source->GetSrcType();
    m_strTypeMapped = source->GetTypeMapped();
    m_strTypeMappedString = source->GetTypeMappedString();
    m_nLength = static_cast<std::int32_t>(source->GetLength());
    m_nLengthMapped = static_cast<std::int32_t>(source->GetLengthMapped());
    m_nScale = static_cast<std::int32_t>(source->GetScale());
    m_nScaleMapped = static_cast<std::int32_t>(source->GetScaleMapped());
    m_nDataType = source->GetStoredDataType();
    m_nState = source->GetState();
    m_nCorrect = source->GetCorrect();
    m_nDbTypeSrcLast = source->GetDbTypeSrcLast();
    m_nDbTypeSrcCur = source->GetDbTypeSrcCur();
    m_nSelected = source->GetSelected();
    m_nLowerCase = source->GetLowerCase();
    m_nAutoIncrMapped = source->GetAutoIncrMapped();
    m_nUnsignedMapped = source->GetUnsignedMapped();
    m_nIndexOff = source->GetIndexOff();
}

DataTypes CZVObjectInfo::GetStoredDataType() const { return static_cast<DataTypes>(m_nDataType); }
void CZVObjectInfo::SetStoredDataType(DataTypes type) { m_nDataType = type; }

int CZVObjectInfo::GetWorkFlag1() const { return m_nWorkFlag1; }
void CZVObjectInfo::SetWorkFlag1(int flag) { m_nWorkFlag1 = flag; }
int CZVObjectInfo::GetWorkFlag2() const { return m_nWorkFlag2; }
void CZVObjectInfo::SetWorkFlag2(int flag) { m_nWorkFlag2 = flag; }

CZVSourceFildInfo::~CZVSourceFildInfo() = default;
CZVSourceInfo::~CZVSourceInfo() = default;
