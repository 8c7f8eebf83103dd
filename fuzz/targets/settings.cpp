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

// Reads every section and value through the store's interface, as the
// library's readers do, and checks that what it reads is the tree: each
// listed section opens, each listed key reads back its own value (a sealed
// one throws the library's exception), closing returns to the parent.
void Walk(CZVSerializer& store, const CZVMemorySerializer::Section& tree, int depth) {
    const auto keys = store.GetKeyNames();
    ZV_FUZZ_CHECK(keys.size() == tree.values.size(), "keys at depth " + std::to_string(depth));
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const auto& v = tree.values[k];
        ZV_FUZZ_CHECK(keys[k] == v.key && store.ExistKey(keys[k]), Show(keys[k]));
        bool first = true;  // keys too are found without regard to case
        for (std::size_t j = 0; j < k; ++j) first = first && !zv::EqualsNoCase(keys[j], keys[k]);
        if (!first) continue;
        if (v.isInt) {
            ZV_FUZZ_CHECK(store.ReadInt(keys[k], v.intValue == 7 ? 8 : 7) == v.intValue, Show(keys[k]));
        } else if (v.locked) {
            try {
                store.ReadString(keys[k], u"", 1);
                ZV_FUZZ_CHECK(false, "sealed " + Show(keys[k]) + " read without a key");
            } catch (const CZVMSSQLAzureException&) {
            }
        } else {
            ZV_FUZZ_CHECK(store.ReadString(keys[k], u"\uFFFF", v.isProtected) == v.text, Show(keys[k]));
        }
    }
    const auto names = store.GetSectionNames();
    ZV_FUZZ_CHECK(names.size() == tree.sections.size(), "sections at depth " + std::to_string(depth));
    for (std::size_t k = 0; k < names.size(); ++k) {
        ZV_FUZZ_CHECK(names[k] == tree.sections[k].first && store.ExistSection(names[k]), Show(names[k]));
        // Names are found without regard to case: a later "table1" beside
        // "Table1" is the first one again, so only first spellings are walked.
        bool first = true;
        for (std::size_t j = 0; j < k; ++j) first = first && !zv::EqualsNoCase(names[j], names[k]);
        if (!first) continue;
        store.OpenSection(names[k], 0);
        Walk(store, *tree.sections[k].second, depth + 1);
        store.CloseSection();
    }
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
    Walk(*loaded, loaded->Tree(), 0);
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
