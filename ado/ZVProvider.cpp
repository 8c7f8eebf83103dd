#include "ado/ZVProvider.h"

#include "ado/ZVOdbcProvider.h"

namespace zv {
namespace {
std::shared_ptr<Provider>& DefaultSlot() {
    static std::shared_ptr<Provider> provider;
    return provider;
}
}  // namespace

void SetDefaultProvider(std::shared_ptr<Provider> provider) { DefaultSlot() = std::move(provider); }

std::shared_ptr<Provider> GetDefaultProvider() {
    auto& slot = DefaultSlot();
    if (!slot) slot = CreateOdbcProvider();
    return slot;
}

void ResetDefaultProvider() { DefaultSlot() = CreateOdbcProvider(); }

ScopedDefaultProvider::ScopedDefaultProvider(std::shared_ptr<Provider> provider) : m_previous(GetDefaultProvider()) {
    SetDefaultProvider(std::move(provider));
}

ScopedDefaultProvider::~ScopedDefaultProvider() { SetDefaultProvider(std::move(m_previous)); }

}  // namespace zv
