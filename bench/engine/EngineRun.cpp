// One encryption or decryption through the engine, with the check value's
// version chosen for encryption: what bench/engine/run.sh times to set the tag's
// cost beside the HMAC's and no tag's in one run.
//   velk_engine_run encrypt|decrypt KEYSFILE ID v2|hmac|none FILE
// Encryption writes FILE.velf, decryption FILE without its last five characters,
// both replacing what is there. Exit 0 on success.
#include "cipher/file/CheckValue.h"
#include "cipher/file/FileProcedures.h"
#include "keystore/KeysFile.h"
#include "platform/secure/SecureObject.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    using namespace velk;
    if (argc != 6) {
        std::fputs("usage: velk_engine_run encrypt|decrypt KEYSFILE ID v2|hmac|none FILE\n", stderr);
        return 2;
    }
    const std::string command = argv[1];
    const std::string tag = argv[4];
    setWrittenCheckVersion(tag == "v2" ? velf::kCheckVersion : tag == "hmac" ? velf::kCheckVersionHmac : 0);
    const SecureObject<KeyRecord> record;
    if (FindKeyInFile(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 0)), *record) !=
        KeysFileOutcome::Found) {
        std::fprintf(stderr, "velk_engine_run: key %s not found in %s\n", argv[3], argv[2]);
        return 1;
    }
    const FileJob job;
    const FileKey key{record->Algorithm, record->KeyBytes};
    const std::string source = argv[5];
    const bool encrypting = command == "encrypt";
    const Destination output{encrypting ? encryptedOutputPath(source) : decryptedOutputPath(source), true};
    const FileOutcome outcome =
        encrypting ? encryptFile(source, output, key, job) : decryptFile(source, output, key, job);
    if (!outcome.succeeded())
        std::fprintf(stderr, "velk_engine_run: %s\n", describeFileFailure(outcome.failure).c_str());
    return outcome.result();
}
