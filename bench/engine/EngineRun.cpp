// Encryption or decryption through the engine, with the check value's version
// chosen for encryption, timed by the program itself: what bench/engine/run.sh
// runs to set the tag's cost beside the HMAC's and no tag's in one run.
//   velk_engine_run encrypt|decrypt KEYSFILE ID v2|hmac|none FILE [ROUNDS]
// Encryption writes FILE.velf, decryption FILE without its last five characters,
// both replacing what is there, ROUNDS times (default 1). Prints one line:
//   cpu LEAST MEDIAN wall LEAST tag LEAST
// the processor time of the process (user + system, every thread) and the wall
// time of the encryptFile or decryptFile call alone, in seconds: no start, key
// lookup or exit counts, and the clock counts nanoseconds, not the 10 ms ticks of
// /usr/bin/time. `tag` is the time the check value's hashing of the cipher
// blocks took inside that call (0 without a tag). Exit 0 when every round
// succeeded.
// VELK_ENGINE_THREADS=N forces N cipher threads (0: the whole work on the calling
// thread, each chunk hashed right after it is ciphered), to tell what handing the
// chunks between threads costs from what the work itself costs.
#include "cipher/file/CheckValue.h"
#include "cipher/file/CipherTextTag.h"
#include "cipher/file/FileProcedures.h"
#include "cipher/file/WorkThreads.h"
#include "keystore/KeysFile.h"
#include "platform/secure/SecureObject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double clockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace velk;
    const int rounds = argc == 7 ? std::atoi(argv[6]) : 1;
    const std::string command = argc >= 6 ? argv[1] : "";
    if ((argc != 6 && argc != 7) || rounds < 1 || (command != "encrypt" && command != "decrypt")) {
        std::fputs("usage: velk_engine_run encrypt|decrypt KEYSFILE ID v2|hmac|none FILE [ROUNDS]\n", stderr);
        return 2;
    }
    if (const char* threads = std::getenv("VELK_ENGINE_THREADS"); threads && *threads)
        setCipherThreads(std::atoi(threads));
    const std::string tag = argv[4];
    setWrittenCheckVersion(tag == "v2" ? velf::kCheckVersion : tag == "hmac" ? velf::kCheckVersionHmac : 0);
    const SecureObject<KeyRecord> record;
    if (FindKeyInFile(argv[2], static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 0)), *record) !=
        KeysFileOutcome::Found) {
        std::fprintf(stderr, "velk_engine_run: key %s not found in %s\n", argv[3], argv[2]);
        return 1;
    }
    const FileKey key{record->Algorithm, record->KeyBytes};
    const std::string source = argv[5];
    const bool encrypting = command == "encrypt";
    const Destination output{encrypting ? encryptedOutputPath(source) : decryptedOutputPath(source), true};
    std::vector<double> cpu, wall, tagged;
    for (int round = 0; round < rounds; ++round) {
        const FileJob job;
        startTagMeter();
        const double cpuStart = clockSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double wallStart = clockSeconds(CLOCK_MONOTONIC);
        const FileOutcome outcome =
            encrypting ? encryptFile(source, output, key, job) : decryptFile(source, output, key, job);
        wall.push_back(clockSeconds(CLOCK_MONOTONIC) - wallStart);
        cpu.push_back(clockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
        tagged.push_back(static_cast<double>(tagMeterNanoseconds()) * 1e-9);
        if (!outcome.succeeded()) {
            std::fprintf(stderr, "velk_engine_run: %s\n", describeFileFailure(outcome.failure).c_str());
            return outcome.result();
        }
    }
    std::printf("cpu %.4f %.4f wall %.4f tag %.4f\n", *std::min_element(cpu.begin(), cpu.end()), median(cpu),
                *std::min_element(wall.begin(), wall.end()), *std::min_element(tagged.begin(), tagged.end()));
    return 0;
}
