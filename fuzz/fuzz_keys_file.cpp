// A keys file of any bytes: reading it never reads outside it, and whatever is read
// saves and reads back to the same records.
#include "FuzzHome.h"

#include "keystore/KeysFile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace velk;
    const std::string path = fuzz::writeFuzzFile("keys.velk", data, size);

    KeyStore store;
    std::uint32_t counter = 0;
    const KeysFileOutcome outcome = LoadKeysFile(path, store, counter);
    if (outcome != KeysFileOutcome::Loaded && !store.empty())
        std::abort(); // a failed read leaves the store empty

    KeyRecord found{};
    const std::uint32_t id = store.empty() ? 1 : store.back().KeyId;
    const KeysFileOutcome lookup = FindKeyInFile(path, id, found);
    if (outcome == KeysFileOutcome::Loaded && lookup != KeysFileOutcome::Found)
        std::abort();

    if (outcome == KeysFileOutcome::Loaded) {
        const std::string copy = fuzz::fuzzHome() + "/copy.velk";
        if (SaveKeysFile(copy, store) != KeysFileOutcome::Saved)
            std::abort();
        KeyStore again;
        std::uint32_t ignored = 0;
        if (LoadKeysFile(copy, again, ignored) != KeysFileOutcome::Loaded
            || again.size() != store.size()
            || std::memcmp(again.data(), store.data(), store.size() * sizeof(KeyRecord)) != 0)
            std::abort();
        FreeKeyStore(again);
    }
    FreeKeyStore(store);
    return 0;
}
