#pragma once

#include <functional>

#include "ado/ZVAdo.h"
#include "frame/ZVString.h"
#include "support/ScriptedProvider.h"

namespace adotest {

inline HRESULT ErrorOf(const std::function<void()>& f, std::u16string* description = nullptr) {
    try {
        f();
    } catch (const CZVComError& e) {
        if (description) *description = e.Description();
        return e.Error();
    }
    return S_OK;
}

// A connection opened on a scripted provider.
struct ScriptedFixture {
    std::shared_ptr<zvtest::ScriptedProvider> provider = zvtest::ScriptedProvider::Create();
    std::unique_ptr<zv::ScopedDefaultProvider> installed = provider->Install();
    ZVAdoConnection connection;

    ScriptedFixture() {
        connection.Open(u"Provider=sqloledb; Data Source= host,1433; Database=master; User ID= u; Password= p ;", u"u",
                        u"p", 0);
    }
};

inline std::u16string Text(const ZVAdoRecordset& rs, const char16_t* field) {
    return rs.GetFields().GetItem(field).GetValue().ToString();
}

}  // namespace adotest
