#pragma once

#include "KeyStore.h"

#include <cstdint>
#include <string>

namespace velk {

/// Layout of a keys file: a 4-byte little-endian total length, then whole records.
namespace keysfile {
inline constexpr std::size_t kHeaderSize = 4;
inline constexpr std::size_t kRecordSize = keyrecord::kSize;
/// Most records a file may hold to be read (about 20 MB); a bigger file cannot be
/// opened. Far beyond any real keys file, far below what would exhaust memory.
inline constexpr std::uint64_t kMaxRecords = 65536;
} // namespace keysfile

/// What a keys-file operation found.
enum class KeysFileOutcome {
    Loaded,         ///< at least one record read
    NoRecords,      ///< a valid file without records
    Saved,
    Found,
    NotFound,
    CannotOpen,     ///< missing, unreadable, unwritable, not a regular file, or too big to read
    TooShort,       ///< fewer than 4 bytes
    LengthMismatch, ///< header differs from the size, or a partial record at the end
};

/// Fills an empty store from the file (a leading "~/" means the home folder). On
/// Loaded, `counter` is raised to the last record's KeyId when that is larger;
/// on every other outcome the store is left empty.
KeysFileOutcome LoadKeysFile(const std::string& path, KeyStore& store, std::uint32_t& counter);

/// Writes the store as a whole new file: written beside the old one (beside the
/// final target when the path is a symbolic link, which stays), flushed and renamed
/// into place with mode 0600, so a failure leaves the old file as it was. Saved, or
/// CannotOpen when anything of that fails or the path names no regular file.
KeysFileOutcome SaveKeysFile(const std::string& path, const KeyStore& store);

/// Looks up the first record with `id` without building a store. Found (with the
/// record copied into `result`), NotFound, or the outcomes of LoadKeysFile.
KeysFileOutcome FindKeyInFile(const std::string& path, std::uint32_t id, KeyRecord& result);

/// Wipes every record and empties the store.
void FreeKeyStore(KeyStore& store);

/// The message of the two corruption outcomes ("" for any other outcome), shown
/// with an error icon and the caption "VELK": TooShort names the path as given.
std::string keysFileCorruptionText(KeysFileOutcome outcome, const std::string& path);

} // namespace velk
