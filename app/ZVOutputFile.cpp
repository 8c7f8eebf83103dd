// zvmssql's outputs: a temporary file beside the target, renamed over it only when the work succeeded.
#include "app/ZVOutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <vector>

namespace zvapp {

namespace {
std::mutex& TemporaryLock() {
    static std::mutex lock;
    return lock;
}
// Paths of temporary files made but neither renamed nor removed yet, touched only under
// TemporaryLock. Open adds a path and Forget drops it, so RemoveTemporaryFiles needs no OutputFile
// object.
std::set<std::string>& Temporaries() {
    static std::set<std::string> files;
    return files;
}
void Forget(const std::string& temp) {
    std::lock_guard<std::mutex> lock(TemporaryLock());
    Temporaries().erase(temp);
}
}  // namespace

void RemoveTemporaryFiles() {
    std::lock_guard<std::mutex> lock(TemporaryLock());
    for (const std::string& temp : Temporaries()) std::remove(temp.c_str());
    Temporaries().clear();
}

OutputFile::~OutputFile() {
    // Standard output has no temporary file, and after Commit the file has become the target, so
    // neither leaves anything to remove.
    if (m_temp.empty() || m_committed) return;
    m_file.close();
    std::remove(m_temp.c_str());
    Forget(m_temp);
}

bool OutputFile::Open(const std::string& name, std::string& error) {
    m_name = name;
    if (name.empty() || name == "-") return true;
    // mkstemp writes the name it picks over the X's, so it needs a writable, null-terminated
    // buffer.
    std::vector<char> pattern(name.begin(), name.end());
    const std::string suffix = ".zvtmp-XXXXXX";
    pattern.insert(pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back('\0');
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot write " + name + ": " + std::strerror(errno);
        return false;
    }
    // The file gets the mode of the one it replaces, else the usual one.
    struct stat old {};
    if (stat(name.c_str(), &old) == 0) {
        fchmod(fd, old.st_mode & 07777);
    } else {
        // The umask can only be read by setting it, so it is put back at once. With a umask of 022
        // the new file gets 0666 & ~022 = 0644.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    close(fd);
    m_temp = pattern.data();
    {
        std::lock_guard<std::mutex> lock(TemporaryLock());
        Temporaries().insert(m_temp);
    }
    m_file.open(m_temp, std::ios::binary | std::ios::trunc);
    if (!m_file) {
        std::remove(m_temp.c_str());
        Forget(m_temp);
        // An empty name leaves the destructor nothing to clean up.
        m_temp.clear();
        error = "cannot write " + name;
        return false;
    }
    return true;
}

std::ostream& OutputFile::Stream() { return m_temp.empty() ? std::cout : m_file; }

std::string OutputFile::Name() const { return m_temp.empty() ? "standard output" : m_name; }

bool OutputFile::Commit(std::string& error) {
    Stream().flush();
    if (!Stream()) {
        error = "writing " + Name() + " failed";
        return false;
    }
    if (m_temp.empty()) return true;
    // Closing can still report a write error, so it comes before the rename. On failure
    // m_committed stays false and the destructor removes the temporary file.
    m_file.close();
    if (m_file.fail() || std::rename(m_temp.c_str(), m_name.c_str()) != 0) {
        error = "cannot put " + m_name + " in place: " + std::strerror(errno);
        return false;
    }
    m_committed = true;
    Forget(m_temp);
    return true;
}

}  // namespace zvapp
