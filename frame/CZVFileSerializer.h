#pragma once

#include <string>

#include "frame/CZVMemorySerializer.h"
#include "frame/ZVExport.h"

// A settings store kept in a JSON file (UTF-8).
//
// The file is read when the store is made (a missing file gives an empty
// store) and written by Save: to a temporary file in the same folder that
// then replaces the old one, so a failed write never loses the previous
// file. A corrupt or truncated file gives a CZVMSSQLAzureException naming
// the file; the store is not changed by a failed Load.
//
// Values written with the protected flag (credentials) are encrypted in the
// file with AES-256-GCM, each with its own random nonce, under a key derived
// (PBKDF2-HMAC-SHA256, random salt per file, 600,000 rounds for a new file;
// the count is stored in the file, so older files with fewer rounds still
// open, and a file asking for fewer than 10,000 or more than 5,000,000 is
// refused as corrupt, so that no file can make loading take minutes) from a
// passphrase.
// The passphrase is given to the constructor or, when that is empty, taken from
// the environment variable ZVMSSQL_SETTINGS_KEY. There is no built-in key:
// without a passphrase, writing a protected value throws (an empty one is
// stored as it is), and protected values of a loaded file stay sealed
// (reading them throws; Save writes them back unchanged). A wrong passphrase
// or an altered value is detected when the value is read; Save refuses to
// write a store whose sealed values the current passphrase cannot open.
//
// Layout of the file:
//   { "format": "zvCoreMSSQLAzure settings", "version": 1,
//     "kdf": { "name": "PBKDF2-HMAC-SHA256", "iterations": N, "salt": B64 },
//     "root": { "values": [ {"key": K, "int": N} | {"key": K, "text": S}
//                           | {"key": K, "protected": B64} ... ],
//               "sections": [ {"name": S, "values": [...], "sections": [...]} ... ] } }
// where a protected value is base64 of nonce (12 bytes), cipher text and tag
// (16 bytes); the section path and key are bound to it as associated data.
class ZV_EXPORT CZVFileSerializer : public CZVMemorySerializer {
public:
    explicit CZVFileSerializer(std::u16string path, std::u16string passphrase = std::u16string());
    CZVFileSerializer(const CZVFileSerializer&) = delete;
    CZVFileSerializer& operator=(const CZVFileSerializer&) = delete;
    ~CZVFileSerializer() override;

    // Reads the file again (a missing file gives an empty store); unsaved
    // changes are dropped. Throws on an unreadable or corrupt file.
    void Load();
    // Writes the whole store to the file, replacing it in one step.
    void Save();

    std::u16string GetPath() const;
    // Non-zero when a passphrase is set (protected values can be written).
    int HasKey() const;

    void WriteString(std::u16string key, std::u16string value, int isProtected) override;

    // Name of the environment variable that holds the passphrase.
    static const char* KeyVariable();

private:
    struct Impl;
    Impl* m_impl;
};
