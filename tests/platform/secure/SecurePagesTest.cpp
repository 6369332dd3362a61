// Key material lives in pages that core dumps leave out and that are locked in RAM,
// is wiped when released, and the process can be made non-dumpable.
#include "cipher/block/BlockCipher.h"
#include "config/Config.h"
#include "keystore/KeyStore.h"
#include "platform/secure/NoCoreDumps.h"
#include "platform/secure/SecureObject.h"
#include "platform/secure/SecurePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Mapping {
    bool found = false;
    std::string flags;     // the VmFlags line, e.g. " rd wr mr mw me lo dd"
    std::size_t lockedKb = 0;
};

// The /proc/self/smaps entry of the mapping that holds `address`.
Mapping mappingOf(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping result;
    bool inside = false;
    std::string line;
    while (std::getline(smaps, line)) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > 8) {
            if (result.found)
                break;
            inside = from <= at && at < to;
            result.found = inside;
            continue;
        }
        if (!inside)
            continue;
        if (line.rfind("VmFlags:", 0) == 0)
            result.flags = line.substr(8) + " ";
        else if (line.rfind("Locked:", 0) == 0)
            result.lockedKb = std::stoul(line.substr(7));
    }
    return result;
}

void expectSecure(const void* address, const char* what)
{
    const Mapping mapping = mappingOf(address);
    ASSERT_TRUE(mapping.found) << what;
    EXPECT_NE(mapping.flags.find(" dd "), std::string::npos)
        << what << " would reach a core dump; flags:" << mapping.flags;
    if (velk::securePagesLocked()) {
        EXPECT_NE(mapping.flags.find(" lo "), std::string::npos) << what << ";" << mapping.flags;
        EXPECT_GT(mapping.lockedKb, 0u) << what;
    }
}

} // namespace

TEST(SecurePages, BlocksOfEverySizeAreKeptOutOfDumpsAndLocked)
{
    for (const std::size_t size : {std::size_t{1}, sizeof(velk::KeyRecord), std::size_t{2048},
                                   std::size_t{2049}, std::size_t{70000}}) {
        SCOPED_TRACE(size);
        void* block = velk::allocateSecure(size);
        auto* bytes = static_cast<unsigned char*>(block);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[size - 1], 0);
        std::memset(block, 0x5A, size);
        expectSecure(block, "a secure block");
        velk::releaseSecure(block, size);
    }
}

TEST(SecurePages, KeyMaterialOfTheProgramLivesInSecurePages)
{
    const velk::SettingsState settings;
    expectSecure(&settings.CurrentKey, "CurrentKey");

    velk::KeyStore store(3);
    expectSecure(store.data(), "the KeyStore records");

    const std::uint8_t key[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                  13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    for (const std::uint32_t algorithm : {0u, 1u}) {
        const auto cipher = velk::makeBlockCipher(algorithm, key);
        expectSecure(cipher.get(), algorithm ? "Triple DES round keys" : "DES round keys");
    }

    const velk::SecureObject<velk::KeyRecord> record;
    expectSecure(record.get(), "a key record held on its own");
}

TEST(SecurePages, ReleasedBlocksAreWipedAndComeBackZeroed)
{
    // Small blocks stay mapped in the pool, so their bytes can be looked at after
    // release; the first word of a free block links the pool's free list.
    constexpr std::size_t size = sizeof(velk::KeyRecord);
    auto* block = static_cast<unsigned char*>(velk::allocateSecure(size));
    std::memset(block, 0xA5, size);
    velk::releaseSecure(block, size);
    for (std::size_t i = sizeof(void*); i < size; ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i << " survived the release";

    auto* again = static_cast<unsigned char*>(velk::allocateSecure(size));
    for (std::size_t i = 0; i < size; ++i)
        ASSERT_EQ(again[i], 0) << "byte " << i;
    velk::releaseSecure(again, size);

    // A growing store leaves no copy of its records in the blocks it moved out of.
    velk::KeyStore store(1);
    store[0].KeyBytes[0] = 0xC3;
    const unsigned char* old = store.data()->KeyBytes;
    store.resize(64);
    EXPECT_EQ(old[0], 0);
}

TEST(SecurePages, ANonDumpableProcessLeavesNoCoreFile)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_CORE, &unlimited);
        if (!velk::preventCoreDumps())
            _exit(3);
        abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_FALSE(WCOREDUMP(status));
}
