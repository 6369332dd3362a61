#pragma once

#include <string>

namespace velk::fuzz {

/// Points HOME and the XDG folders into a fresh temporary folder (removed at exit)
/// and returns the folder. Every target calls it once, so that no input ever reaches the real
/// settings, keys files or registry.
const std::string& fuzzHome();

/// Replaces the file `name` in the fuzz home with `size` bytes; returns its path.
std::string writeFuzzFile(const std::string& name, const unsigned char* data, std::size_t size);

} // namespace velk::fuzz
