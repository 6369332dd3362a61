#pragma once

#include <cstdint>

// One-block DES and Triple DES with VELK's S-boxes. Each call derives its round
// keys from the key bytes it is given and keeps nothing; the input is read
// completely before the output is written, so `input` and `output` may be the same
// buffer. The key and input buffers are never changed. For runs of blocks under
// one key, makeBlockCipher (BlockCipher.h) computes the key schedule only once.
namespace velk {

/// output = E_key(input); 8-byte buffers.
void DesEncryptBlock(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output);

/// output = D_key(input).
void DesDecryptBlock(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output);

/// output = E_K3(D_K2(E_K1(input))).
void TripleDesEncryptBlock(const std::uint8_t* input, const std::uint8_t* k1, const std::uint8_t* k2,
                           const std::uint8_t* k3, std::uint8_t* output);

/// output = D_K1(E_K2(D_K3(input))).
void TripleDesDecryptBlock(const std::uint8_t* input, const std::uint8_t* k1, const std::uint8_t* k2,
                           const std::uint8_t* k3, std::uint8_t* output);

} // namespace velk
