#include "KeysFile.h"

#include "platform/paths/Paths.h"
#include "platform/secure/SecureZero.h"
#include "platform/ui/MessageBox.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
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
KeysFileOutcome openAndCheck(const std::string& path, File& file, std::uint64_t& recordBytes)
{
    file.reset(std::fopen(expandHome(path).c_str(), "rb"));
    if (!file)
        return KeysFileOutcome::CannotOpen;
    // Unbuffered: records go straight into the caller's wiped memory, never
    // through a stdio buffer that fclose would release with key bytes in it.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    struct stat st {};
    if (fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return KeysFileOutcome::CannotOpen;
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
    const std::uint64_t count = recordBytes / keysfile::kRecordSize;
    store.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        store.emplace_back();
        if (std::fread(&store.back(), keysfile::kRecordSize, 1, file.get()) != 1) {
            FreeKeyStore(store);
            return KeysFileOutcome::CannotOpen;
        }
    }
    if (store.empty())
        return KeysFileOutcome::NoRecords;
    if (store.back().KeyId > counter)
        counter = store.back().KeyId;
    return KeysFileOutcome::Loaded;
}

KeysFileOutcome SaveKeysFile(const std::string& path, const KeyStore& store)
{
    const std::string target = expandHome(path);
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return KeysFileOutcome::CannotOpen;
    std::string temp = folder + "." + name + ".XXXXXX";
    const int fd = mkstemp(temp.data());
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
    ok = (::close(fd) == 0) && ok;
    // The old file is replaced only by a complete new one: it may be the only copy
    // of the user's keys.
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return KeysFileOutcome::CannotOpen;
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
