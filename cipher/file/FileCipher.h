#pragma once

#include "FileJob.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk {

/// Per-file encryption and decryption with the key given, into a destination the
/// caller has decided (and asked about). Both report to the job's progress
/// observer and ask and show nothing.
///
/// An output is written beside its final path and renamed into place only when
/// complete, so a refused destination, an abort, a read or write failure (a full
/// disk) or a failed rename leaves any old file as it was and nothing under the
/// final name; each of these returns 1. Until it is complete the output has no
/// name at all (see ReplacingFile); a process killed while it replaces a file can
/// leave an owner-only temporary name, which the next start of any VELK program
/// wipes (TemporaryJournal.h); the job's abort token (Cancel, a stop signal) ends
/// the work. A destination is checked again (DestinationCheck.h): an output that
/// resolves to the input (OutputIsInput), another user's link on its way
/// (ForeignLink), a file there not to be replaced (Declined) or no name at all
/// (NoOutputName) fail before anything is opened. A new `.velf` takes the plain file's permission bits and a new plain
/// file the `.velf`'s masked by the umask; an output that replaces a file keeps
/// that file's bits. A symbolic link at the output name is followed only when it
/// is the user's own (ForeignLink otherwise, before any question). The outcome
/// says why a call failed. Sizes are 64-bit: files of any size.
///
/// Files of a megabyte and more are read, ciphered and written by threads of
/// their own (WorkThreads.h); the progress observer is still only ever called on
/// the calling thread.

/// Encrypts `path` into `destination` (normally encryptedOutputPath), with a
/// check value in its filler (VelfFormat.h). Succeeds when the encrypted file was
/// written completely. Both procedures fail as Changed when the input's size,
/// modification time or change time differs after it was read from what it was
/// when opened.
FileOutcome encryptFile(const std::string& path, const Destination& destination, const FileKey& key,
                        const FileJob& job);

/// Decrypts `path` into `destination` (decryptedOutputPath, or a view copy).
/// Succeeds when the plain file was written; fails otherwise, and also for
/// what is provably not a good decryption, with nothing written under any name:
/// no magic (NotEncrypted); lengths or flags no encrypted file has (Damaged); a
/// key-check value of another key, found before any output is made or any block
/// deciphered, a version-1 tag that does not match, or a padded last block whose
/// ValidCount is not 1 to 7 (WrongKey); a version-2 tag that does not match under
/// the right key (Damaged). A file without a check value (another writer's, or
/// older) decrypts with FileOutcome::unchecked set: it can pass with a wrong key
/// when its length is a multiple of 8.
FileOutcome decryptFile(const std::string& path, const Destination& destination, const FileKey& key,
                        const FileJob& job);

/// Pads the final piece of a plain file: `block` holds `filled` (0-7) file bytes;
/// positions filled to 6 get pseudo-random bytes and position 7 the count.
void PadLastBlock(std::uint8_t block[8], std::size_t filled);

} // namespace velk
