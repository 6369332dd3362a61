#include "KeysFile.h"

#include "platform/files/ReplacingFile.h"
#include "platform/paths/Paths.h"
#include "platform/secure/SecureObject.h"
#include "platform/secure/SecureZero.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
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

KeysFileOutcome SaveKeysFile(const std::string& path, const KeyStore& store)
{
    const std::uint64_t length = keysfile::kHeaderSize + store.size() * keysfile::kRecordSize;
    if (length > UINT32_MAX)
        return KeysFileOutcome::CannotOpen;
    // A link (to a removable drive, say) keeps pointing at the keys it names: the
    // new file goes beside the link's target. Keys lie in the file in clear, so it
    // is the owner's alone whatever the old file allowed.
    ReplacingFile file(expandHome(path), {.mode = 0600, .keepExistingMode = false, .followLink = true});
    if (!file.create())
        return KeysFileOutcome::CannotOpen;
    // Renaming over a FIFO or a device would replace it, not write a keys file.
    struct stat st {};
    if (::lstat(file.targetPath().c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        file.discard();
        return KeysFileOutcome::CannotOpen;
    }
    const auto total = static_cast<std::uint32_t>(length);
    const unsigned char header[4] = {static_cast<unsigned char>(total),
                                     static_cast<unsigned char>(total >> 8),
                                     static_cast<unsigned char>(total >> 16),
                                     static_cast<unsigned char>(total >> 24)};
    // The old file is replaced only by a complete new one: it may be the only copy
    // of the user's keys.
    const bool saved = file.write(header, sizeof header)
                       && (store.empty() || file.write(store.data(), store.size() * keysfile::kRecordSize))
                       && file.commit();
    return saved ? KeysFileOutcome::Saved : KeysFileOutcome::CannotOpen;
}

KeysFileOutcome FindKeyInFile(const std::string& path, std::uint32_t id, KeyRecord& result)
{
    File file;
    std::uint64_t recordBytes = 0;
    const KeysFileOutcome checked = openAndCheck(path, file, recordBytes);
    if (checked != KeysFileOutcome::Loaded)
        return checked;
    // Every record read passes through here: locked, kept out of dumps, wiped after.
    SecureObject<KeyRecord> working;
    KeysFileOutcome outcome = KeysFileOutcome::NotFound;
    for (std::uint64_t left = recordBytes / keysfile::kRecordSize; left > 0; --left) {
        if (std::fread(working.get(), sizeof(KeyRecord), 1, file.get()) != 1) {
            outcome = KeysFileOutcome::CannotOpen;
            break;
        }
        if (working->KeyId == id) {
            result = *working;
            outcome = KeysFileOutcome::Found;
            break;
        }
    }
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

} // namespace velk
