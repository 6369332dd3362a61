#pragma once

#include <optional>
#include <string_view>

namespace velk {

/// The formulations the multi-block ciphers can run. Bitsliced paths process 64
/// (Portable), 128 (Sse2), 256 (Avx2) or 512 (Avx512) blocks at once; runs shorter than one batch
/// and the end of every run go through the table-driven rounds (Table).
enum class CipherPath {
    Auto,     ///< the widest path this CPU supports
    Table,    ///< table-driven rounds only
    Portable, ///< bitsliced over 64-bit words
    Sse2,     ///< bitsliced over SSE2 registers
    Avx2,     ///< bitsliced over AVX2 registers
    Avx512,   ///< bitsliced over AVX-512 registers (AVX-512F)
};

/// Chooses the path for every cipher of the process from now on; tests and the
/// benchmark use it to reach each path. Returns false, and changes nothing, when
/// this CPU cannot run `path`.
bool setCipherPath(CipherPath path);

/// The path in use: Auto resolved by automaticCipherPath.
CipherPath activeCipherPath();

/// The environment variable that chooses what Auto means for the whole process,
/// read once: a benchmark can then run velk-cli on a narrower path than the CPU's
/// widest (e.g. AVX-512 masked off) without a build of its own.
inline constexpr const char* kCipherPathVariable = "VELK_CIPHER_PATH";

/// The path called `name` in kCipherPathVariable ("table", "portable", "sse2",
/// "avx2", "avx512"), or none for any other text.
std::optional<CipherPath> cipherPathNamed(std::string_view name);

/// What Auto resolves to when kCipherPathVariable holds `requested` (null when it is
/// unset or empty): the path it names when this CPU can run it, else the widest one
/// the CPU supports. A name it cannot use is reported on stderr, with the path
/// used instead.
CipherPath automaticCipherPath(const char* requested);

/// Whether this CPU can run `path`.
bool cipherPathSupported(CipherPath path);

} // namespace velk
