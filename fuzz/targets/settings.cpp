// Fuzz harness of the file settings store: any file either loads or is
// refused with the library's exception, and a loaded store saved and read
// again holds exactly what was loaded.
#include "FuzzTarget.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame/CZVFileSerializer.h"
#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"

using zv::fuzz::Show;

namespace {

namespace fs = std::filesystem;

// The store's tree, which the store keeps to itself.
struct Store : CZVFileSerializer {
    using CZVFileSerializer::CZVFileSerializer;
    const Section& Tree() const { return Root(); }
};

bool SameTree(const CZVMemorySerializer::Section& a, const CZVMemorySerializer::Section& b, std::string& where) {
    if (a.values.size() != b.values.size() || a.sections.size() != b.sections.size()) return false;
    for (std::size_t k = 0; k < a.values.size(); ++k) {
        const auto& x = a.values[k];
        const auto& y = b.values[k];
        if (x.key != y.key || x.isInt != y.isInt || x.intValue != y.intValue || x.text != y.text ||
            x.isProtected != y.isProtected || x.locked != y.locked || x.sealed != y.sealed) {
            where = "value " + Show(x.key);
            return false;
        }
    }
    for (std::size_t k = 0; k < a.sections.size(); ++k) {
        if (a.sections[k].first != b.sections[k].first) return false;
        if (!SameTree(*a.sections[k].second, *b.sections[k].second, where)) {
            where = Show(a.sections[k].first) + "/" + where;
            return false;
        }
    }
    return true;
}

const fs::path& Folder() {
    static const fs::path dir = [] {
        // Protected values stay sealed: no passphrase from the environment.
        ::unsetenv(CZVFileSerializer::KeyVariable());
        fs::path d = fs::temp_directory_path() / ("zv-fuzz-settings-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

}  // namespace

ZV_FUZZ_TARGET(settings) {
    const fs::path file = Folder() / "settings.json";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const std::u16string path = zv::FromUtf8(file.string());
    std::unique_ptr<Store> loaded;
    try {
        loaded = std::make_unique<Store>(path);
    } catch (const CZVMSSQLAzureException&) {
        return 0;  // refused: a corrupt file
    }
    try {
        loaded->Save();
    } catch (const CZVMSSQLAzureException&) {
        return 0;  // refused: sealed values that no passphrase can open here
    }
    Store again(path);
    std::string where;
    ZV_FUZZ_CHECK(SameTree(loaded->Tree(), again.Tree(), where),
                  "saved store differs at " + where + " from " + zv::fuzz::ShowBytes(std::string(
                                                                  reinterpret_cast<const char*>(data), size).substr(0, 200)));
    return 0;
}
