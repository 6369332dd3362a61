#include "KeysFile.h"

#include "platform/paths/Paths.h"
#include "platform/secure/SecureZero.h"
#include "platform/ui/MessageBox.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace velk {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens the file and checks the length header against the real size; on success the
// read position stands at the first record and `recordBytes` tells how many follow.
// The opening never blocks (a FIFO or a device in the file's place would wait
// forever for a writer) and anything but a regular file cannot be opened.
KeysFileOutcome openAndCheck(const std::string& path, File& file, std::uint64_t& recordBytes)
{
    const int fd = ::open(expandHome(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return KeysFileOutcome::CannotOpen;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return KeysFileOutcome::CannotOpen;
    }
    file.reset(::fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        return KeysFileOutcome::CannotOpen;
    }
    // Unbuffered: records go straight into the caller's wiped memory, never
    // through a stdio buffer that fclose would release with key bytes in it.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size < keysfile::kHeaderSize)
        return KeysFileOutcome::TooShort;
    unsigned char header[keysfile::kHeaderSize];
    if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
        return KeysFileOutcome::CannotOpen;
    const std::uint32_t total = header[0] | header[1] << 8 | header[2] << 16
                                | static_cast<std::uint32_t>(header[3]) << 24;
    if (total != size)
        return KeysFileOutcome::LengthMismatch;
    recordBytes = size - keysfile::kHeaderSize;
    // A trailing fragment of a record cannot be read as a key: the file is damaged.
    if (recordBytes % keysfile::kRecordSize != 0)
        return KeysFileOutcome::LengthMismatch;
    // A well-formed file may still claim millions of keys (a sparse 4 GB file does);
    // no person keeps that many, and reading them would take minutes and gigabytes.
    if (recordBytes / keysfile::kRecordSize > keysfile::kMaxRecords)
        return KeysFileOutcome::CannotOpen;
    return KeysFileOutcome::Loaded;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

KeysFileOutcome LoadKeysFile(const std::string& path, KeyStore& store, std::uint32_t& counter)
{
    FreeKeyStore(store);
    File file;
    std::uint64_t recordBytes = 0;
    const KeysFileOutcome checked = openAndCheck(path, file, recordBytes);
    if (checked != KeysFileOutcome::Loaded)
        return checked;
    // The store grows with the records actually read, never with the count the
    // header implies; running out of memory is a failed read, not a crash.
    KeyRecord record;
    bool complete = true;
    try {
        for (std::uint64_t left = recordBytes / keysfile::kRecordSize; complete && left > 0; --left) {
            complete = std::fread(&record, keysfile::kRecordSize, 1, file.get()) == 1;
            if (complete)
                store.push_back(record);
        }
    } catch (const std::bad_alloc&) {
        complete = false;
    }
    secureZeroObject(record);
    if (!complete) {
        FreeKeyStore(store);
        store.shrink_to_fit();
        return KeysFileOutcome::CannotOpen;
    }
    if (store.empty())
        return KeysFileOutcome::NoRecords;
    if (store.back().KeyId > counter)
        counter = store.back().KeyId;
    return KeysFileOutcome::Loaded;
}

namespace {

// Where a save must land: the final target of a chain of symbolic links, so that a
// link (to a removable drive, say) keeps pointing at the keys it names. Empty when
// the chain does not end (a loop) or names a non-regular file.
std::string saveTarget(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? path : std::string();
        if (S_ISREG(st.st_mode))
            return path;
        if (!S_ISLNK(st.st_mode))
            return {};
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return {};
        target.resize(static_cast<std::size_t>(n));
        if (!target.starts_with('/')) {
            const auto slash = path.rfind('/');
            target = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
        }
        path = target;
    }
    return {};
}

// A file in `folder` that no one else can open: unnamed where the file system
// allows it, so that a crash leaves nothing behind; else a named temporary file
// (its name in *named).
int openTemporary(const std::string& folder, const std::string& name, std::string* named)
{
    named->clear();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string temp = folder + "." + name + ".XXXXXX";
    const int made = mkstemp(temp.data());
    if (made >= 0)
        *named = temp;
    return made;
}

// Gives the unnamed file a temporary name beside the target, for the rename.
bool nameTemporary(int fd, const std::string& folder, const std::string& name, std::string* named)
{
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(std::random_device{}()));
        const std::string candidate = folder + "." + name + suffix;
        if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            *named = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

} // namespace

KeysFileOutcome SaveKeysFile(const std::string& path, const KeyStore& store)
{
    const std::string target = saveTarget(expandHome(path));
    if (target.empty())
        return KeysFileOutcome::CannotOpen;
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return KeysFileOutcome::CannotOpen;
    std::string temp;
    const int fd = openTemporary(folder, name, &temp);
    if (fd < 0)
        return KeysFileOutcome::CannotOpen;
    fchmod(fd, 0600);

    const std::uint64_t length = keysfile::kHeaderSize + store.size() * keysfile::kRecordSize;
    bool ok = length <= UINT32_MAX;
    if (ok) {
        const auto total = static_cast<std::uint32_t>(length);
        const unsigned char header[4] = {static_cast<unsigned char>(total),
                                         static_cast<unsigned char>(total >> 8),
                                         static_cast<unsigned char>(total >> 16),
                                         static_cast<unsigned char>(total >> 24)};
        ok = writeAll(fd, header, sizeof header)
             && (store.empty() || writeAll(fd, store.data(), store.size() * keysfile::kRecordSize))
             && ::fsync(fd) == 0;
    }
    if (ok && temp.empty())
        ok = nameTemporary(fd, folder, name, &temp);
    ok = (::close(fd) == 0) && ok;
    // The old file is replaced only by a complete new one: it may be the only copy
    // of the user's keys.
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        if (!temp.empty())
            ::unlink(temp.c_str());
        return KeysFileOutcome::CannotOpen;
    }
    // The rename itself must reach the disk too, or a crash may bring back the old file.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return KeysFileOutcome::Saved;
}

KeysFileOutcome FindKeyInFile(const std::string& path, std::uint32_t id, KeyRecord& result)
{
    File file;
    std::uint64_t recordBytes = 0;
    const KeysFileOutcome checked = openAndCheck(path, file, recordBytes);
    if (checked != KeysFileOutcome::Loaded)
        return checked;
    KeyRecord working;
    KeysFileOutcome outcome = KeysFileOutcome::NotFound;
    for (std::uint64_t left = recordBytes / keysfile::kRecordSize; left > 0; --left) {
        if (std::fread(&working, sizeof working, 1, file.get()) != 1) {
            outcome = KeysFileOutcome::CannotOpen;
            break;
        }
        if (working.KeyId == id) {
            result = working;
            outcome = KeysFileOutcome::Found;
            break;
        }
    }
    secureZeroObject(working);
    return outcome;
}

void FreeKeyStore(KeyStore& store)
{
    secureZero(store.data(), store.size() * sizeof(KeyRecord));
    store.clear();
}

std::string keysFileCorruptionText(KeysFileOutcome outcome, const std::string& path)
{
    switch (outcome) {
    case KeysFileOutcome::TooShort:
        return "ERROR! KEYS FILE\n" + path + "\nCORRUPTED! UNABLE TO USE IT!";
    case KeysFileOutcome::LengthMismatch:
        return "ERROR! KEYS FILE CORRUPTED! UNABLE TO USE IT!";
    default:
        return {};
    }
}

bool reportKeysFileCorruption(QWidget* owner, KeysFileOutcome outcome, const std::string& path)
{
    const std::string text = keysFileCorruptionText(outcome, path);
    if (text.empty())
        return false;
    showMessage(owner, text, kAppTitle, MB_ICONERROR);
    return true;
}

} // namespace velk
