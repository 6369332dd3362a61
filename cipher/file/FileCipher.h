#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velk {

/// Per-file encryption and decryption with the current key (velk::CurrentKey; the
/// caller makes sure one is loaded). Both drive the installed ProgressTarget, ask
/// the overwrite question through the message-box service and show nothing else.
///
/// An output is written beside its final path and renamed into place only when
/// complete, so a declined question, an abort, a read or write failure (a full
/// disk) or a failed rename leaves any old file as it was and nothing under the
/// final name; each of these returns 1. Until it is complete the output has no
/// name at all (see ReplacingFile); a process killed while it replaces a file can
/// leave an owner-only temporary name, which the next output into that folder
/// wipes; a stop
/// signal (StopSignals.h) ends the work as Cancel does. A new `.velf` takes the
/// plain file's permission bits and a new plain file the `.velf`'s; an output
/// that replaces a file keeps that file's bits. Why a call failed:
/// lastFileFailure(). Sizes are 64-bit: files of any size.
///
/// Files of a megabyte and more are read, ciphered and written by threads of
/// their own (WorkThreads.h); the progress target, the message boxes and pending
/// events are still only ever called on the calling thread.

/// Encrypts `path` into `path` + ".velf", with a check value in its filler
/// (VelfFormat.h). 0 when the encrypted file was written completely; 1 otherwise.
/// Both procedures refuse before any question an output that resolves to the
/// input (OutputIsInput), and fail as Changed when the input's size changes while
/// it is read.
int EncryptOneFile(const std::string& path);

/// How DecryptOneFile names its output.
enum DecryptMode : int {
    DecryptBeside = 0, ///< the path without its last five characters, asking first
    DecryptForView = 1, ///< ViewTempPath(path), mode 0600, replaced without a question
};

/// Decrypts `path`. 0 when the plain file was written; 1 otherwise, and also for
/// what is provably not a good decryption, with nothing written under any name:
/// no magic (NotEncrypted); lengths or flags no encrypted file has (Damaged); a
/// check value that does not match, or a padded last block whose ValidCount is not
/// 1 to 7 (WrongKey). A file without a check value (another writer's, or older)
/// can pass with a wrong key when its length is a multiple of 8.
int DecryptOneFile(const std::string& path, int mode);

/// Pads the final piece of a plain file: `block` holds `filled` (0-7) file bytes;
/// positions filled to 6 get pseudo-random bytes and position 7 the count.
void PadLastBlock(std::uint8_t block[8], std::size_t filled);

} // namespace velk
