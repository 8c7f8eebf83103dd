#include "dialect/CZVMSSQLAzureQueryInfo.h"

#include "dialect/CZVMSSQLAzureSelectItem.h"
#include "frame/ZVString.h"

namespace {

std::u16string JoinBuilt(zv::OwnedList<SelectItem>& items, const char16_t* separator) {
    std::u16string out;
    bool first = true;
    for (SelectItem* item : items) {
        if (item == nullptr) continue;
        if (!first) out += separator;
        out += item->Build();
        first = false;
    }
    return out;
}

}  // namespace

CZVMSSQLAzureQueryInfo::CZVMSSQLAzureQueryInfo() = default;

CZVMSSQLAzureQueryInfo::CZVMSSQLAzureQueryInfo(const CZVMSSQLAzureQueryInfo& source, int flag)
    : CZVQueryInfo(source, flag), m_strViewSchema(source.m_strViewSchema) {
    m_strSQL = source.m_strSQL;
}

CZVMSSQLAzureQueryInfo::~CZVMSSQLAzureQueryInfo() = default;

DBTypes CZVMSSQLAzureQueryInfo::GetDBType() const { return dbMSSQLAzure; }

CZVObjectInfo* CZVMSSQLAzureQueryInfo::Clone(int flag) const { return new CZVMSSQLAzureQueryInfo(*this, flag); }

std::u16string CZVMSSQLAzureQueryInfo::BuildQuerySQL() {
    PrepareForBuild();
    std::u16string sql = u"SELECT ";
    const int distinct = GetDistinct();
    if (distinct == 1) sql += u"ALL ";
    else if (distinct == 2 || distinct == 3) sql += u"DISTINCT ";
    if (IsTop()) {
        int mode = 0, count = 0;
        GetTop(mode, count);
        sql += zv::Format(GetTopUnit() == 4 ? u" TOP %d PERCENT " : u" TOP %d ", count);
    } else if (!orderByList.empty()) {
        sql += u"TOP 100 PERCENT ";
    }
    sql += JoinBuilt(selectList, u",");
    if (!fromList.empty()) sql += u" FROM " + JoinBuilt(fromList, u",");
    SelectItem* where = GetWhereItem();
    if (where != nullptr && !where->children.empty()) {
        sql += u" WHERE ";
        for (SelectItem* child : where->children) sql += child->Build();
    }
    if (!groupByList.empty()) sql += u" GROUP BY " + JoinBuilt(groupByList, u",");
    if (!havingList.empty()) sql += u" HAVING " + JoinBuilt(havingList, u",");
    if (!orderByList.empty()) {
        sql += u" ORDER BY ";
        for (size_t i = 0; i < orderByList.size(); ++i) {
            const std::u16string t = orderByList[i]->Build();
            if (zv::EqualsNoCase(t, u"DESC") || zv::EqualsNoCase(t, u"ASC")) {
                while (!sql.empty() && sql.back() == u',') sql.pop_back();
            }
            sql += u" " + t;
            if (i + 1 < orderByList.size()) sql += u",";
        }
    }
    sql = zv::DoubleQuotesToSingle(sql);
    if (!unionList.empty()) sql += u" UNION " + JoinBuilt(unionList, u" UNION ");
    return sql;
}
