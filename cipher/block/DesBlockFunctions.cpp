#include "cipher/block/DesBlockFunctions.h"

#include "cipher/block/DesCipher.h"
#include "cipher/block/TripleDesCipher.h"
#include "platform/secure/SecureZero.h"

#include <cstring>

namespace velk {

void DesEncryptBlock(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output)
{
    DesCipher(key).encryptBlocks(input, output, 1);
}

void DesDecryptBlock(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output)
{
    DesCipher(key).decryptBlocks(input, output, 1);
}

namespace {

void runTripleDes(const std::uint8_t* input, const std::uint8_t* k1, const std::uint8_t* k2,
                  const std::uint8_t* k3, std::uint8_t* output, bool decrypt)
{
    std::uint8_t keyBytes[24];
    std::memcpy(keyBytes, k1, 8);
    std::memcpy(keyBytes + 8, k2, 8);
    std::memcpy(keyBytes + 16, k3, 8);
    {
        TripleDesCipher cipher(keyBytes);
        if (decrypt)
            cipher.decryptBlocks(input, output, 1);
        else
            cipher.encryptBlocks(input, output, 1);
    }
    secureZero(keyBytes, sizeof keyBytes);
}

} // namespace

void TripleDesEncryptBlock(const std::uint8_t* input, const std::uint8_t* k1, const std::uint8_t* k2,
                           const std::uint8_t* k3, std::uint8_t* output)
{
    runTripleDes(input, k1, k2, k3, output, false);
}

void TripleDesDecryptBlock(const std::uint8_t* input, const std::uint8_t* k1, const std::uint8_t* k2,
                           const std::uint8_t* k3, std::uint8_t* output)
{
    runTripleDes(input, k1, k2, k3, output, true);
}

} // namespace velk
