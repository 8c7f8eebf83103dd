// Fuzz harness of the message catalogue loader and of its texts used as
// format patterns: loading any file is safe, every message formats into a
// bounded text, and the connection information never shows the password.
#include "FuzzTarget.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "connection/CZVMSSQLAzureDatabaseConnectionInfo.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVModule.h"
#include "frame/ZVString.h"

using zv::fuzz::Show;

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("zv-fuzz-messages-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A formatted text may hold the pattern, every argument and one bounded
// field per directive, nothing like the gigabytes a "%999999999d" asked for.
void CheckBounded(const std::u16string& pattern, const std::u16string& text, std::size_t argumentUnits) {
    std::size_t directives = 0;
    for (char16_t c : pattern) directives += c == u'%';
    const std::size_t most = pattern.size() + argumentUnits + directives * 600;
    ZV_FUZZ_CHECK(text.size() <= most, Show(pattern) + " gave " + std::to_string(text.size()) + " units");
}

const char16_t kPassword[] = u"pw\u2603;Zq9\u00DF";

}  // namespace

ZV_FUZZ_TARGET(messages) {
    zv::fuzz::Input in(data, size);
    const std::string catalogue = in.Rest();
    {
        std::ofstream out(Folder() / "ZVCoreMSSQLAzure_Res.cat", std::ios::binary | std::ios::trunc);
        out.write(catalogue.data(), static_cast<std::streamsize>(catalogue.size()));
    }
    const int opened = ZVMSSQLAzureInit(zv::FromUtf8(Folder().string()));
    ZV_FUZZ_CHECK(opened == 0 || opened == 1, std::to_string(opened));
    if (!opened) {
        ZV_FUZZ_CHECK(zv::LoadMessageText(102).empty(), "a catalogue that did not open serves texts");
        return 0;
    }

    // Message 102 and 103 through the exception's message box text.
    const std::u16string errorText = u"Login failed for user 'sa'.";
    CZVMSSQLAzureException withCode(errorText, 18456u);
    CheckBounded(zv::LoadMessageText(102), withCode.GetMessageBoxText(), errorText.size() + 11);
    CZVMSSQLAzureException numbered(4);
    if (numbered.GetErrString().empty())  // message 130 missing: the box shows message 111
        ZV_FUZZ_CHECK(numbered.GetMessageBoxText() == zv::LoadMessageText(111), Show(numbered.GetMessageBoxText()));
    else
        CheckBounded(zv::LoadMessageText(103), numbered.GetMessageBoxText(), numbered.GetErrString().size());

    // Message 104 with 200/201 through the connection information text.
    CZVMSSQLAzureDatabaseConnectionInfo info;
    info.SetHostName(u"db.example.net");
    info.SetHostPort(1433);
    info.SetUserName(u"loader");
    info.SetUserPass(kPassword);
    info.SetCharSet(u"UTF8");
    const std::u16string text = info.GetDatabaseConnectionInfo();
    const std::u16string yes = zv::LoadMessageText(200);
    CheckBounded(zv::LoadMessageText(104), text, 14 + 11 + 6 + yes.size() + 4);
    const std::u16string pattern = zv::LoadMessageText(104) + yes;
    if (pattern.find(kPassword) == std::u16string::npos)
        ZV_FUZZ_CHECK(text.find(kPassword) == std::u16string::npos, Show(text));
    return 0;
}
