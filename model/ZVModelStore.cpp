#include "model/ZVModelStore.h"

#include "frame/CZVMSSQLAzureException.h"
#include "frame/CZVSerializer.h"
#include "frame/ZVString.h"

namespace zv {

SectionScope::SectionScope(CZVSerializer* store, const std::u16string& name, int create) : m_store(store) {
    m_store->OpenSection(name, create);
}

SectionScope::~SectionScope() {
    try {
        m_store->CloseSection();
    } catch (...) {
        // A store that cannot close the section has nothing left to undo.
    }
}

void RequireFactory(CZVClassFactory* factory, const char16_t* what) {
    if (!factory)
        throw CZVMSSQLAzureException(
            zv::Format(u"Can't restore the %s from the settings store: no class factory was given.", what), 0);
}

void ThrowNotMade(const char16_t* what, const std::u16string& section) {
    throw CZVMSSQLAzureException(
        zv::Format(u"Can't restore the %s of settings section \"%s\": the class factory made no description.",
                   what, section),
        0);
}

namespace {

// True when name is prefix followed by a number 1 .. count written the way
// Format("%d") writes it (no sign, no leading zero).
bool IsWrittenMember(const std::u16string& name, const std::u16string& prefix, int count) {
    if (name.size() <= prefix.size() || !zv::EqualsNoCase(name.substr(0, prefix.size()), prefix)) return false;
    std::u16string digits = name.substr(prefix.size());
    if (digits.size() > 10 || digits[0] == u'0') return false;
    long long value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + (c - u'0');
    }
    return value >= 1 && value <= count;
}

}  // namespace

void DeleteStaleMembers(CZVSerializer* store, const std::u16string& prefix, int count) {
    for (const std::u16string& name : store->GetSectionNames())
        if (!IsWrittenMember(name, prefix, count)) store->DeleteSection(name);
}

}  // namespace zv
