#pragma once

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

/// The path in use: Auto resolved by the CPU's features.
CipherPath activeCipherPath();

/// Whether this CPU can run `path`.
bool cipherPathSupported(CipherPath path);

} // namespace velk
