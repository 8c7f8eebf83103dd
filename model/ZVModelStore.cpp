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

}  // namespace zv
