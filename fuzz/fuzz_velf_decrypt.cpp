// Decryption of any bytes as an encrypted file, with a DES or a Triple DES key (the
// first input byte chooses): nothing is read or written outside the buffers, whatever
// the header, the filler length, a check value or a trailing piece claim; and its
// verification, which reads the same file without writing.
#include "FuzzHome.h"

#include "cipher/file/FileProcedures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velk;
    if (size == 0)
        return 0;
    fuzz::fuzzHome();
    std::uint8_t keyBytes[24];
    for (std::size_t i = 0; i < sizeof keyBytes; ++i)
        keyBytes[i] = static_cast<std::uint8_t>(0x13 * i + 1);
    const FileKey key{static_cast<std::uint32_t>(data[0] & 1), keyBytes};

    const std::string path = fuzz::writeFuzzFile("input.velf", data + 1, size - 1);
    const Destination copy{ViewTempPath(path, fuzz::fuzzHome() + "/"), true, true};
    decryptFile(path, copy, key, FileJob{});
    FileFailure failure;
    verifyFile(path, key, {}, failure);
    return 0;
}
