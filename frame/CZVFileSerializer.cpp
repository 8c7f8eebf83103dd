#include "frame/CZVFileSerializer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "frame/CZVMSSQLAzureException.h"
#include "frame/ZVString.h"

namespace {

using json = nlohmann::json;
using Section = CZVMemorySerializer::Section;
using Value = CZVMemorySerializer::Value;

constexpr const char* kFormat = "zvCoreMSSQLAzure settings";
constexpr int kVersion = 1;
constexpr const char* kKdfName = "PBKDF2-HMAC-SHA256";
// New files: OWASP's 2023 figure for PBKDF2-HMAC-SHA256. A file keeps the
// count it was made with, so files written with 100,000 still open.
constexpr int kIterations = 600000;
// Files written by this library never ask for fewer or more: a crafted file
// asking for a billion rounds would make every load take minutes.
constexpr std::int64_t kFewestIterations = 10000;
constexpr std::int64_t kMostIterations = 5000000;
constexpr int kMaxDepth = 200;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
constexpr size_t kKeySize = 32;
constexpr size_t kSaltSize = 16;

[[noreturn]] void Fail(const std::u16string& text) { throw CZVMSSQLAzureException(text, 0); }

std::string Base64Encode(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool Base64Decode(const std::string& text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=')) return false;
    out.assign(3 * (text.size() / 4) + 1, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return false;
    size_t len = static_cast<size_t>(n);
    // EVP_DecodeBlock counts padding as data bytes.
    if (!text.empty() && text.back() == '=') --len;
    if (text.size() > 1 && text[text.size() - 2] == '=') --len;
    out.resize(len);
    return true;
}

std::string RandomBytes(size_t n) {
    std::string bytes(n, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(n)) != 1)
        Fail(u"Settings store: the system's random generator failed");
    return bytes;
}

// Associated data of a protected value: its section path and key, so that
// a sealed value cannot be moved to another key unnoticed.
std::string BoundName(const std::vector<std::u16string>& path, const std::u16string& key) {
    std::string out;
    for (const auto& name : path) {
        out += zv::ToUtf8(zv::ToLower(name));
        out.push_back('\0');
    }
    out += zv::ToUtf8(zv::ToLower(key));
    return out;
}

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

std::string Seal(const std::string& key, const std::string& aad, const std::string& plain) {
    const std::string nonce = RandomBytes(kNonceSize);
    CipherCtx c;
    std::string out = nonce;
    out.resize(kNonceSize + plain.size() + kTagSize);
    auto* dst = reinterpret_cast<unsigned char*>(out.data()) + kNonceSize;
    int len = 0;
    bool ok = c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                 reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
              EVP_EncryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1;
    int written = 0;
    ok = ok && EVP_EncryptUpdate(c.ctx, dst, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                 static_cast<int>(plain.size())) == 1;
    written = len;
    ok = ok && EVP_EncryptFinal_ex(c.ctx, dst + written, &len) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                                   dst + plain.size()) == 1;
    if (!ok) Fail(u"Settings store: encryption of a protected value failed");
    return out;
}

bool Open(const std::string& key, const std::string& aad, const std::string& sealed, std::string& plain) {
    if (sealed.size() < kNonceSize + kTagSize) return false;
    const size_t textSize = sealed.size() - kNonceSize - kTagSize;
    const auto* src = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string tag = sealed.substr(kNonceSize + textSize);
    CipherCtx c;
    plain.assign(textSize, '\0');
    int len = 0;
    bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), src) == 1 &&
              EVP_DecryptUpdate(c.ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.data()),
                                static_cast<int>(aad.size())) == 1 &&
              EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len, src + kNonceSize,
                                static_cast<int>(textSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tag.data()) == 1;
    unsigned char rest[16];
    ok = ok && EVP_DecryptFinal_ex(c.ctx, rest, &len) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        plain.clear();
    }
    return ok;
}

std::string NativePath(const std::u16string& path) { return zv::ToUtf8(path); }

}  // namespace

struct CZVFileSerializer::Impl {
    std::u16string path;
    std::string passphrase;  // UTF-8
    std::string salt;        // of the file; made on the first save when new
    int iterations = kIterations;
    std::string derivedKey;  // for `salt`
    std::string derivedFor;

    ~Impl() {
        OPENSSL_cleanse(passphrase.data(), passphrase.size());
        OPENSSL_cleanse(derivedKey.data(), derivedKey.size());
    }

    const std::string& Key() {
        if (salt.empty()) salt = RandomBytes(kSaltSize);
        if (derivedKey.empty() || derivedFor != salt) {
            derivedKey.assign(kKeySize, '\0');
            if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()),
                                  reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                                  iterations, EVP_sha256(), static_cast<int>(kKeySize),
                                  reinterpret_cast<unsigned char*>(derivedKey.data())) != 1)
                Fail(u"Settings store: key derivation failed");
            derivedFor = salt;
        }
        return derivedKey;
    }

    [[noreturn]] void Corrupt(const std::string& why) const {
        Fail(zv::Format(u"Settings file \"%s\" is corrupt or truncated: %s", path, zv::FromUtf8(why)));
    }

    const json& Member(const json& object, const char* name, json::value_t type) const {
        auto it = object.find(name);
        if (it == object.end()) Corrupt(std::string("missing \"") + name + "\"");
        if (it->type() != type && !(type == json::value_t::number_integer && it->is_number_unsigned()))
            Corrupt(std::string("\"") + name + "\" has the wrong type");
        return *it;
    }

    std::unique_ptr<Section> ReadSection(const json& node, std::vector<std::u16string>& path, int depth) {
        if (depth > kMaxDepth) Corrupt("sections nested too deeply");
        if (!node.is_object()) Corrupt("a section is not an object");
        auto section = std::make_unique<Section>();
        for (const json& entry : Member(node, "values", json::value_t::array)) {
            if (!entry.is_object()) Corrupt("a value is not an object");
            Value v;
            v.key = zv::FromUtf8(Member(entry, "key", json::value_t::string).get<std::string>());
            if (entry.contains("int")) {
                const json& n = Member(entry, "int", json::value_t::number_integer);
                const auto i = n.get<std::int64_t>();
                if (i < INT32_MIN || i > INT32_MAX) Corrupt("an integer value is out of range");
                v.isInt = true;
                v.intValue = static_cast<std::int32_t>(i);
            } else if (entry.contains("text")) {
                v.text = zv::FromUtf8(Member(entry, "text", json::value_t::string).get<std::string>());
            } else if (entry.contains("protected")) {
                v.isProtected = true;
                if (salt.empty()) Corrupt("a protected value without key derivation data");
                if (!Base64Decode(Member(entry, "protected", json::value_t::string).get<std::string>(), v.sealed) ||
                    v.sealed.size() < kNonceSize + kTagSize)
                    Corrupt("a protected value is malformed");
                std::string plain;
                if (!passphrase.empty() && Open(Key(), BoundName(path, v.key), v.sealed, plain)) {
                    v.text = zv::FromUtf8(plain);
                    OPENSSL_cleanse(plain.data(), plain.size());
                    v.sealed.clear();
                } else {
                    v.locked = true;
                }
            } else {
                Corrupt("a value has neither \"int\", \"text\" nor \"protected\"");
            }
            section->values.push_back(std::move(v));
        }
        for (const json& child : Member(node, "sections", json::value_t::array)) {
            if (!child.is_object()) Corrupt("a section is not an object");
            std::u16string name = zv::FromUtf8(Member(child, "name", json::value_t::string).get<std::string>());
            path.push_back(name);
            auto sub = ReadSection(child, path, depth + 1);
            path.pop_back();
            section->sections.emplace_back(std::move(name), std::move(sub));
        }
        return section;
    }

    json WriteSection(const Section& section, std::vector<std::u16string>& path) {
        json values = json::array();
        for (const Value& v : section.values) {
            json entry = {{"key", zv::ToUtf8(v.key)}};
            if (v.locked) {
                // Sealed under another key: writing new values under this one
                // would leave a file that no single key opens.
                if (!passphrase.empty())
                    Fail(zv::Format(u"Settings file \"%s\" is not saved: the protected value \"%s\" cannot be "
                                    u"opened with the current key",
                                    this->path, v.key));
                entry["protected"] = Base64Encode(v.sealed);
            } else if (v.isInt) {
                entry["int"] = v.intValue;
            } else if (v.isProtected && !(v.text.empty() && passphrase.empty())) {
                // A value can reach the tree without WriteString (assignment
                // through the base store): never seal it under an empty key.
                if (passphrase.empty())
                    Fail(zv::Format(u"Settings file \"%s\" is not saved: the protected value \"%s\" cannot be "
                                    u"stored without a key; set %s or pass a passphrase",
                                    this->path, v.key, zv::FromAscii(CZVFileSerializer::KeyVariable())));
                std::string plain = zv::ToUtf8(v.text);
                entry["protected"] = Base64Encode(Seal(Key(), BoundName(path, v.key), plain));
                OPENSSL_cleanse(plain.data(), plain.size());
            } else {
                entry["text"] = zv::ToUtf8(v.text);
            }
            values.push_back(std::move(entry));
        }
        json sections = json::array();
        for (const auto& [name, child] : section.sections) {
            path.push_back(name);
            json node = WriteSection(*child, path);
            path.pop_back();
            node["name"] = zv::ToUtf8(name);
            sections.push_back(std::move(node));
        }
        return json{{"values", std::move(values)}, {"sections", std::move(sections)}};
    }
};

CZVFileSerializer::CZVFileSerializer(std::u16string path, std::u16string passphrase) : m_impl(new Impl) {
    if (path.empty()) {
        delete m_impl;
        Fail(u"Settings store: no file name given");
    }
    m_impl->path = std::move(path);
    if (passphrase.empty()) {
        if (const char* env = std::getenv(KeyVariable())) m_impl->passphrase = env;
    } else {
        m_impl->passphrase = zv::ToUtf8(passphrase);
        OPENSSL_cleanse(passphrase.data(), passphrase.size() * sizeof(char16_t));
    }
    try {
        Load();
    } catch (...) {
        delete m_impl;
        throw;
    }
}

CZVFileSerializer::~CZVFileSerializer() { delete m_impl; }

const char* CZVFileSerializer::KeyVariable() { return "ZVMSSQL_SETTINGS_KEY"; }

std::u16string CZVFileSerializer::GetPath() const { return m_impl->path; }

int CZVFileSerializer::HasKey() const { return m_impl->passphrase.empty() ? 0 : 1; }

void CZVFileSerializer::WriteString(std::u16string key, std::u16string value, int isProtected) {
    // An empty value gives nothing away and needs no key.
    if (isProtected && !value.empty() && m_impl->passphrase.empty())
        Fail(zv::Format(u"Settings file \"%s\": the protected value \"%s\" cannot be stored without a key; "
                        u"set %s or pass a passphrase",
                        m_impl->path, key, zv::FromAscii(KeyVariable())));
    CZVMemorySerializer::WriteString(std::move(key), std::move(value), isProtected);
}

void CZVFileSerializer::Load() {
    const std::string native = NativePath(m_impl->path);
    std::error_code ec;
    const auto status = std::filesystem::status(native, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        m_impl->salt.clear();
        SetRoot(nullptr);
        return;
    }
    if (ec || status.type() != std::filesystem::file_type::regular)
        Fail(zv::Format(u"Settings file \"%s\" cannot be read: it is not a regular file", m_impl->path));
    std::ifstream in(native, std::ios::binary);
    if (!in) Fail(zv::Format(u"Settings file \"%s\" cannot be opened: %s", m_impl->path,
                             zv::FromUtf8(std::strerror(errno))));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) Fail(zv::Format(u"Settings file \"%s\" cannot be read", m_impl->path));

    json doc;
    try {
        doc = json::parse(buffer.str());
    } catch (const json::exception& e) {
        m_impl->Corrupt(e.what());
    }
    if (!doc.is_object()) m_impl->Corrupt("the top level is not an object");
    if (m_impl->Member(doc, "format", json::value_t::string).get<std::string>() != kFormat)
        m_impl->Corrupt("it is not a settings file of this library");
    if (m_impl->Member(doc, "version", json::value_t::number_integer).get<std::int64_t>() != kVersion)
        m_impl->Corrupt("unknown version");

    // Parse into local state first so that a failure leaves the store as it was.
    Impl staged;
    staged.path = m_impl->path;
    staged.passphrase = m_impl->passphrase;
    if (doc.contains("kdf")) {
        const json& kdf = m_impl->Member(doc, "kdf", json::value_t::object);
        if (m_impl->Member(kdf, "name", json::value_t::string).get<std::string>() != kKdfName)
            m_impl->Corrupt("unknown key derivation");
        const auto iterations = m_impl->Member(kdf, "iterations", json::value_t::number_integer).get<std::int64_t>();
        if (iterations < kFewestIterations || iterations > kMostIterations)
            m_impl->Corrupt("the key derivation count " + std::to_string(iterations) + " is outside " +
                            std::to_string(kFewestIterations) + " to " + std::to_string(kMostIterations));
        staged.iterations = static_cast<int>(iterations);
        if (!Base64Decode(m_impl->Member(kdf, "salt", json::value_t::string).get<std::string>(), staged.salt) ||
            staged.salt.size() < 8)
            m_impl->Corrupt("the key derivation salt is malformed");
    }
    std::vector<std::u16string> path;
    auto root = staged.ReadSection(m_impl->Member(doc, "root", json::value_t::object), path, 0);
    if (staged.salt.empty()) {
        // A file without protected values: a new salt is made when needed.
        m_impl->salt.clear();
    } else {
        m_impl->salt = staged.salt;
        m_impl->iterations = staged.iterations;
    }
    m_impl->derivedKey = staged.derivedKey;
    m_impl->derivedFor = staged.derivedFor;
    SetRoot(std::move(root));
}

void CZVFileSerializer::Save() {
    std::vector<std::u16string> path;
    json root = m_impl->WriteSection(Root(), path);
    json doc = {{"format", kFormat}, {"version", kVersion}};
    if (!m_impl->salt.empty())
        doc["kdf"] = {{"name", kKdfName}, {"iterations", m_impl->iterations}, {"salt", Base64Encode(m_impl->salt)}};
    doc["root"] = std::move(root);
    const std::string text = doc.dump(2) + "\n";

    const std::string target = NativePath(m_impl->path);
    std::string temp = target + ".tmpXXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        Fail(zv::Format(u"Settings file \"%s\" cannot be written: %s", m_impl->path,
                        zv::FromUtf8(std::strerror(errno))));
    fchmod(fd, S_IRUSR | S_IWUSR);
    size_t done = 0;
    int error = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!error && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && !error) error = errno;
    if (!error && std::rename(temp.c_str(), target.c_str()) != 0) error = errno;
    if (error) {
        ::unlink(temp.c_str());
        Fail(zv::Format(u"Settings file \"%s\" cannot be written: %s", m_impl->path,
                        zv::FromUtf8(std::strerror(error))));
    }
    // Make the rename itself durable.
    const std::string folder = std::filesystem::path(target).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
