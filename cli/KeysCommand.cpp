#include "Commands.h"

#include "keys/KeysFile.h"

#include <cstdio>

namespace velk::cli {
namespace {

const char* const kKeysUsage =
    "usage: velk-cli keys list FILE\n"
    "\n"
    "Prints one line per record of the keys file, in file order, tab-separated:\n"
    "identifier, creation date, algorithm (DES or 3DES) and comment.\n";

} // namespace

int runKeysCommand(const std::vector<std::string>& args)
{
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kKeysUsage, stdout);
        return kExitOk;
    }
    if (args.size() == 2 && args[0] == "list" && args[1] == "--help") {
        std::fputs(kKeysUsage, stdout);
        return kExitOk;
    }
    if (args.size() != 2 || args[0] != "list") {
        std::fputs(kKeysUsage, stderr);
        return kExitUsage;
    }
    const std::string& path = args[1];
    KeyStore store;
    std::uint32_t counter = 0;
    const KeysFileOutcome outcome = LoadKeysFile(path, store, counter);
    switch (outcome) {
    case KeysFileOutcome::Loaded:
        for (const KeyRecord& r : store)
            std::printf("%s\t%s\t%s\t%s\n", formatKeyId(r.KeyId).c_str(),
                        fieldText(r.CreationDate, sizeof r.CreationDate).c_str(),
                        algorithmName(r.Algorithm),
                        fieldText(r.Comment, sizeof r.Comment).c_str());
        FreeKeyStore(store);
        return kExitOk;
    case KeysFileOutcome::NoRecords:
        return kExitOk;
    case KeysFileOutcome::CannotOpen:
        std::fprintf(stderr, "velk-cli: cannot open keys file %s\n", path.c_str());
        return kExitFailed;
    default:
        std::fprintf(stderr, "%s\n", keysFileCorruptionText(outcome, path).c_str());
        return kExitFailed;
    }
}

} // namespace velk::cli
