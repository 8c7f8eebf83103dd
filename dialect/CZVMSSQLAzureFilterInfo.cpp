#include "dialect/CZVMSSQLAzureFilterInfo.h"

#include "dialect/ZVSqlText.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"
#include "model/CZVFieldInfo.h"

CZVMSSQLAzureFilterItemInfo::CZVMSSQLAzureFilterItemInfo() = default;

CZVMSSQLAzureFilterItemInfo::CZVMSSQLAzureFilterItemInfo(const CZVMSSQLAzureFilterItemInfo& other) = default;

CZVMSSQLAzureFilterItemInfo& CZVMSSQLAzureFilterItemInfo::operator=(const CZVMSSQLAzureFilterItemInfo& other) {
    if (this != &other) CZVFilterItemInfo::operator=(other);
    return *this;
}

CZVFilterItemInfo* CZVMSSQLAzureFilterItemInfo::Clone() const { return new CZVMSSQLAzureFilterItemInfo(*this); }

std::u16string CZVMSSQLAzureFilterItemInfo::BuildQuery() {
    CZVFieldInfo* field = GetField();
    const std::u16string type = zv::ToUpper(field != nullptr ? field->GetSQLType() : std::u16string());
    const int condition = GetCondition();
    const char16_t* op = nullptr;
    switch (condition) {
    case 0: op = u"="; break;
    case 1: op = u"!="; break;
    case 2: op = u"<"; break;
    case 3: op = u"<="; break;
    case 4: op = u">"; break;
    case 5: op = u">="; break;
    default:
        throw CZVMSSQLAzureException(
            zv::Format(u"Unknown filter condition %d on column %s.", condition, GetFieldID()), 0);
    }
    const std::u16string column = zv::EscapeBracketName(GetFieldID());
    CZVVariant value = GetValue();
    if (value.IsNull()) {
        // = and != test for NULL; an ordering comparison with NULL matches
        // no row.
        if (condition == 0) return zv::Format(u"([%s]%s%s)", column, u" IS ", u" NULL");
        if (condition == 1) return zv::Format(u"([%s]%s%s)", column, u" IS NOT ", u" NULL");
        return zv::Format(u"([%s]%s%s)", column, op, u" NULL");
    }
    const std::u16string literal = FormatSQLValue(&value, type);
    if (type == u"TEXT" || type == u"NTEXT" || type == u"IMAGE") {
        return zv::Format(u"(SUBSTRING([%s],1,8000)%s%s)", column, op, literal);
    }
    return zv::Format(u"([%s]%s%s)", column, op, literal);
}

CZVMSSQLAzureFilterInfo::CZVMSSQLAzureFilterInfo() = default;

CZVMSSQLAzureFilterInfo::CZVMSSQLAzureFilterInfo(const CZVMSSQLAzureFilterInfo& other) = default;

DBTypes CZVMSSQLAzureFilterInfo::GetDBType() const { return dbMSSQLAzure; }

CZVFilterInfo* CZVMSSQLAzureFilterInfo::Clone() const { return new CZVMSSQLAzureFilterInfo(*this); }

std::u16string CZVMSSQLAzureFilterInfo::BuildQuery() {
    std::u16string out;
    bool first = true;
    for (CZVFilterItemInfo* item : items) {
        if (item == nullptr) continue;
        if (!first) out += item->GetConditionAdd() == 0 ? u" AND " : u" OR ";
        out += item->BuildQuery();
        first = false;
    }
    return out;
}
