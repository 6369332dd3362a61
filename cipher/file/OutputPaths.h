#pragma once

#include <string>

namespace velk {

/// The encrypted form of a file: the path with ".velf" appended.
std::string encryptedOutputPath(const std::string& path);

/// The decrypted file beside an encrypted one: the path without its last five characters,
/// whatever they are (UTF-8 characters; each byte that is not part of a
/// well-formed sequence counts as one). Empty when that would leave no file name, or reach into the
/// folder part (a name of five characters or fewer): there is then no output.
std::string decryptedOutputPath(const std::string& path);

/// The view copy of an encrypted file, and the path the
/// View command opens and later wipes: the View's own folder `viewFolder` (with a
/// trailing '/', see ViewCopyFolder), and the file name without its last five
/// characters, so that the viewer shows the file's own name. Empty without a
/// folder or when nothing of the name would remain.
std::string ViewTempPath(const std::string& path, const std::string& viewFolder);

/// Whether `output` resolves to the same file as `input` (same device and inode,
/// through any links): writing it would overwrite the input with itself (the
/// caller's failure is then OutputIsInput).
bool outputIsInput(const std::string& input, const std::string& output);

} // namespace velk
