// Encryption and decryption spread over threads: the bytes, the progress and the
// outcomes of the work on one thread, whatever the thread count and cipher path.
#include "EngineFixture.h"

#include "cipher/block/CipherPath.h"
#include "cipher/file/FileFailure.h"
#include "cipher/file/VelfFormat.h"
#include "cipher/file/WorkBuffer.h"
#include "cipher/file/WorkThreads.h"
#include "tests/cipher/block/BitDesOracle.h"

#include <chrono>
#include <numeric>
#include <set>

namespace velk::test {
namespace {

// Both sizes are divided by 8 below to turn bytes into cipher blocks, so the cut arithmetic holds
// only while they are multiples of 8.
constexpr std::size_t kChunk = kWorkChunkBytes;
constexpr std::size_t kSlice = kWorkSliceBytes;

class EngineThreads : public EngineTest {
protected:
    /// The block cipher's formulation chosen automatically again when the test ends.
    struct ScopedCipherPath {
        // As a fixture member this is destroyed with the fixture object after each test, also when
        // an ASSERT left the body early, so a path forced by one test can't carry over into the
        // next.
        ~ScopedCipherPath() { setCipherPath(CipherPath::Auto); }
    } cipherPath;
};

struct ThreadCase {
    CipherPath path;
    // 0 keeps the work on the calling thread; higher values ask for that many threads.
    int threads;
    const char* name;
    bool everySize; ///< else only the size with a cut in every place
};

// Every thread count on the path this CPU picks, and every path with threads.
const ThreadCase kThreadCases[] = {
    {CipherPath::Auto, 0, "auto, calling thread", true},
    {CipherPath::Auto, 1, "auto, 1 thread", true},
    {CipherPath::Auto, 2, "auto, 2 threads", true},
    {CipherPath::Auto, 3, "auto, 3 threads", true},
    {CipherPath::Table, 2, "table, 2 threads", false},
    {CipherPath::Portable, 2, "portable, 2 threads", false},
    {CipherPath::Sse2, 2, "sse2, 2 threads", false},
    {CipherPath::Avx2, 2, "avx2, 2 threads", false},
    {CipherPath::Avx512, 3, "avx512, 3 threads", false},
};

// The cipher blocks of a file through the bit-by-bit oracle where the work is cut:
// the first blocks, both sides of every chunk edge and of every slice edge of the
// last chunk, and the final blocks.
void expectOracleAtCuts(const std::string& plainBlocks, const std::string& cipherBlocks,
                        const KeyRecord& currentKey)
{
    // Both strings hold whole blocks only. Block indexes, not byte offsets, are collected below,
    // and the set drops duplicates where a chunk edge, a slice edge and the file's end meet.
    const std::size_t blocks = cipherBlocks.size() / 8;
    std::set<std::size_t> picks = {0, 1};
    // An edge is the index of the first block after a cut, so edge - 1 and edge are the two blocks
    // that different pieces of work produced.
    for (std::size_t edge = kChunk / 8; edge < blocks; edge += kChunk / 8)
        picks.insert({edge - 1, edge});
    // Index of the first block of the last chunk. Subtracting 1 keeps a file that ends exactly on
    // a chunk edge in the chunk it fills: with 16 blocks to a chunk, 32 blocks give 31 / 16 * 16 =
    // 16, not 32. Zero blocks are handled apart because the unsigned subtraction would wrap.
    const std::size_t lastChunk = blocks == 0 ? 0 : (blocks - 1) / (kChunk / 8) * (kChunk / 8);
    for (std::size_t edge = lastChunk + kSlice / 8; edge < blocks; edge += kSlice / 8)
        picks.insert({edge - 1, edge});
    // The guard keeps blocks - 2 from wrapping below zero; shorter inputs are covered by the picks
    // 0 and 1, which the loop drops when they lie past the end.
    if (blocks >= 2)
        picks.insert({blocks - 2, blocks - 1});
    const std::vector<std::uint8_t> key(currentKey.KeyBytes, currentKey.KeyBytes + 24);
    for (std::size_t block : picks) {
        if (block >= blocks)
            continue;
        std::vector<std::uint8_t> plain(plainBlocks.begin() + 8 * block,
                                        plainBlocks.begin() + 8 * block + 8);
        // Each block goes through the oracle alone, without its neighbours or its position, so a
        // match also shows that its cipher bytes depend on nothing but its own plain bytes and the
        // key.
        const auto expected =
            oracle::runBlocks(plain, key, currentKey.Algorithm != 0, false, velkSBoxes());
        EXPECT_EQ(cipherBlocks.substr(8 * block, 8), std::string(expected.begin(), expected.end()))
            << "block " << block;
    }
}

TEST_F(EngineThreads, EveryThreadCountAndPathWritesTheSameBytes)
{
    // Tails inside a slice, at a chunk's end, past a slice edge of a later chunk, and
    // many chunks past the workers' count.
    constexpr std::size_t kEveryCut = 2 * kChunk + 5 * kSlice + 13;
    // In order: an empty file, one block plus a tail, a tail inside a slice, a tail that pads out
    // to exactly one chunk, one chunk without a tail, then the two long files. For example, 13
    // bytes are one whole block and a tail of 5, stored as 16 bytes.
    const std::size_t sizes[] = {0, 13, 3 * kSlice + 5, kChunk - 3, kChunk, kEveryCut,
                                 9 * kChunk + 1};
    const std::string path = folder + "f.bin";
    boxes.onShow = [](const ShownMessage&) { return IDYES; }; // replace the last output
    for (std::uint32_t algorithm : {0u, 1u}) {
        useKey(algorithm);
        for (std::size_t size : sizes) {
            const std::string plain = sampleBytes(size, static_cast<unsigned>(size + algorithm));
            // Only whole blocks are compared with the reference; the bytes of a partial last block
            // are checked by the round trip at the end of the loop.
            const std::size_t whole = size / 8 * 8;
            // The reference is computed once per size on a fixed path, before the cases switch
            // paths, so each case is held against the same bytes.
            setCipherPath(CipherPath::Table);
            const std::string expected = cipherWithCurrentKey(plain.substr(0, whole), true);
            for (const ThreadCase& c : kThreadCases) {
                SCOPED_TRACE(std::string(c.name) + (algorithm ? " 3DES" : " DES") + " size " +
                             std::to_string(size));
                // The size is tested first, so a skipped case doesn't switch the path.
                // setCipherPath returns false when the path can't be used.
                if ((!c.everySize && size != kEveryCut) || !setCipherPath(c.path))
                    continue; // or this CPU lacks the path
                setCipherThreads(c.threads);
                writeFile(path, plain);
                ASSERT_EQ(encryptOne(path), 0);

                const std::string file = readFile(path + ".velf");
                ASSERT_GE(file.size(), velf::kHeaderSize);
                EXPECT_EQ(file.substr(0, 4), "VELK");
                EXPECT_EQ(file[velf::kLastBlockPartialOffset], size % 8 ? 1 : 0);
                // The blocks start after the fixed header and a further part whose length is in
                // byte 5. Without the unsigned cast a length above 127 could turn negative and
                // move the start backwards.
                const std::string blocks =
                    file.substr(velf::kHeaderSize + static_cast<unsigned char>(file[5]));
                ASSERT_EQ(blocks.size(), (size + 7) / 8 * 8);
                // EXPECT_TRUE on the comparison keeps whole file contents out of the failure
                // message, which EXPECT_EQ would print.
                EXPECT_TRUE(blocks.substr(0, whole) == expected);
                // The oracle is run for the two-thread cases only; the others are tied to the same
                // bytes through the reference.
                if (c.threads == 2)
                    expectOracleAtCuts(plain.substr(0, whole), blocks.substr(0, whole), currentKey);

                // With the plain file gone, what is read back below can only come from the
                // decryption.
                std::remove(path.c_str());
                ASSERT_EQ(decryptOne(path + ".velf"), 0);
                EXPECT_TRUE(readFile(path) == plain);
            }
        }
    }
}

TEST_F(EngineThreads, ProgressShowsEveryPercentInOrderOnTheCallingThread)
{
    const std::string path = folder + "big.bin";
    writeFile(path, sampleBytes(3 * kChunk + 5));
    std::vector<unsigned> everyPercent(100);
    // Fills in 1 to 100. Comparing the whole vector rejects a percent that is skipped, repeated or
    // out of order, and also a reported 0.
    std::iota(everyPercent.begin(), everyPercent.end(), 1u);
    for (int threads : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        setCipherThreads(threads);
        for (bool encrypt : {true, false}) {
            progress.log.clear();
            progress.percents.clear();
            // The plain file is never removed here, so decryption finds its output already present
            // and needs a yes to replace it.
            boxes.answerNext(IDYES);
            ASSERT_EQ(encrypt ? encryptOne(path) : decryptOne(path + ".velf"), 0);
            EXPECT_EQ(progress.percents, everyPercent);
            const std::string input = encrypt ? path : path + ".velf";
            EXPECT_EQ(progress.steps(),
                      (std::vector<std::string>{"start " + input + " keepOk=0", "begin cancel=1",
                                                "stop", "finished", "completed ok=1"}));
            EXPECT_FALSE(progressBusy);
        }
    }
    // TearDown checks that no other thread touched the display.
}

TEST_F(EngineThreads, AbortStopsTheThreadsAndLeavesNothing)
{
    const std::string path = folder + "long.bin";
    writeFile(path, sampleBytes(6 * kChunk));
    setCipherThreads(2);
    // One abort at the very first report and one well into the work.
    for (unsigned abortAt : {1u, 60u}) {
        SCOPED_TRACE("abort at " + std::to_string(abortAt) + "%");
        progress.percents.clear();
        // The request is raised from inside the progress report, so it arrives while the file is
        // being worked on.
        progress.onPercent = [this, abortAt](unsigned percent) {
            if (percent >= abortAt)
                abortRequested = true;
        };
        EXPECT_EQ(encryptOne(path), 1);
        // No further percent may be shown once the abort has been requested.
        EXPECT_EQ(progress.percents.back(), abortAt);
        EXPECT_EQ(folderContents(), std::vector<std::string>{"long.bin"});
        EXPECT_FALSE(progressBusy);
    }

    // Decryption: the plain file of an earlier run stays as it was.
    progress.onPercent = nullptr;
    abortRequested = false;
    ASSERT_EQ(encryptOne(path), 0);
    // Replacing the plain file after the encryption gives it contents the decryption can't
    // produce, so any write to it would show.
    writeFile(path, "previous plain file");
    progress.onPercent = [this](unsigned percent) {
        if (percent >= 30)
            abortRequested = true;
    };
    // The replacement is agreed to, yet an aborted run must still leave the old file alone.
    boxes.answerNext(IDYES);
    EXPECT_EQ(decryptOne(path + ".velf"), 1);
    EXPECT_EQ(readFile(path), "previous plain file");
    EXPECT_EQ(folderContents(), (std::vector<std::string>{"long.bin", "long.bin.velf"}));
}

TEST_F(EngineThreads, FailedReadsAndWritesOnTheirThreadsFailTheFile)
{
    const std::string path = folder + "doc.bin";
    const std::string plain = sampleBytes(5 * kChunk + 77);
    writeFile(path, plain);
    setCipherThreads(2);
    ASSERT_EQ(encryptOne(path), 0);
    // Taken from a run without failures, to prove later that failed encryptions didn't touch the
    // existing output.
    const std::string goodEncrypted = readFile(path + ".velf");

    // Each entry sets one fault on the layer and names the reason and error code the outcome must
    // carry; a changed input has no system error, hence 0.
    struct Failure {
        const char* name;
        std::function<void(FailingFileLayer&)> arm;
        FileFailure expected;
    } failures[] = {
        {"read midway", [](FailingFileLayer& l) { l.failReadsAfter = 3 * kChunk + 100; },
         {FileFailure::Reason::System, EIO}},
        {"write midway", [](FailingFileLayer& l) { l.failWritesAfter = 2 * kChunk + 100; },
         {FileFailure::Reason::System, ENOSPC}},
        {"input cut short while read", [](FailingFileLayer& l) { l.shrinkTo = 2 * kChunk + 100; },
         {FileFailure::Reason::Changed, 0}},
    };
    boxes.onShow = [](const ShownMessage&) { return IDYES; };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        for (bool encrypt : {true, false}) {
            // A new layer for each direction, so nothing armed or counted during encryption
            // affects the decryption.
            FailingFileLayer layer;
            f.arm(layer);
            EXPECT_EQ(encrypt ? encryptOne(path) : decryptOne(path + ".velf"), 1);
            EXPECT_EQ(lastOutcome.failure.reason, f.expected.reason);
            EXPECT_EQ(lastOutcome.failure.error, f.expected.error);
            // A failed file ends with the display hidden, where a successful one ends with
            // "completed ok=1".
            EXPECT_EQ(progress.steps().back(), "hide");
            EXPECT_FALSE(progressBusy);
        }
        // Both files exist throughout and every question is answered yes, so each run had leave to
        // replace its output and must still keep the old bytes.
        EXPECT_TRUE(readFile(path) == plain);
        EXPECT_TRUE(readFile(path + ".velf") == goodEncrypted);
        EXPECT_EQ(folderContents(), (std::vector<std::string>{"doc.bin", "doc.bin.velf"}));
    }
}

TEST_F(EngineThreads, AnInputThatGrowsWhileReadFailsAsChanged)
{
    const std::string path = folder + "log.bin";
    boxes.onShow = [](const ShownMessage&) { return IDYES; };
    for (int threads : {0, 2}) {
        for (bool encrypt : {true, false}) {
            SCOPED_TRACE(std::to_string(threads) + (encrypt ? " threads, encrypt" : " threads, decrypt"));
            setCipherThreads(threads);
            writeFile(path, sampleBytes(3 * kChunk + 5));
            // The encrypted input is made before the layer exists, so only the run under test sees
            // the file grow.
            if (!encrypt) {
                ASSERT_EQ(encryptOne(path), 0);
            }
            // Clearing the output beforehand makes its absence after the run proof that the failed
            // run left none.
            std::remove((encrypt ? path + ".velf" : path).c_str());
            FailingFileLayer layer;
            layer.growBy = 4096;
            EXPECT_EQ(encrypt ? encryptOne(path) : decryptOne(path + ".velf"), 1);
            EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::Changed);
            EXPECT_FALSE(fileExists(encrypt ? path + ".velf" : path));
            std::remove(path.c_str());
            std::remove((path + ".velf").c_str());
        }
    }
}

TEST_F(EngineThreads, AnInputRewrittenInPlaceWhileReadFailsAsChangedAndLeavesNoOutput)
{
    const std::string path = folder + "db.bin";
    struct {
        const char* name;
        int threads;
        // With the times restored, neither size nor modification time gives the rewrite away, and
        // it must be noticed all the same.
        bool restoreTimes;
    } cases[] = {
        {"same size, one thread", 0, false},
        {"same size, threads", 2, false},
        {"same size and modification time, threads", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setCipherThreads(c.threads);
        writeFile(path, sampleBytes(3 * kChunk + 5));
        // Times a tick older than the rewrite, whatever the clock's granularity.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        FailingFileLayer layer;
        layer.rewriteInPlace = true;
        layer.restoreTimes = c.restoreTimes;
        EXPECT_EQ(encryptOne(path), 1);
        EXPECT_EQ(lastOutcome.failure.reason, FileFailure::Reason::Changed);
        EXPECT_EQ(describeFileFailure(lastOutcome.failure), "file changed while it was read");
        // Guards the test itself: without the rewrite the checks above would say nothing about a
        // changed input.
        EXPECT_EQ(readFile(path).substr(0, 3), "NEW") << "the rewrite did not happen";
        EXPECT_EQ(folderContents(), std::vector<std::string>{"db.bin"});
        std::remove(path.c_str());
    }
}

// Counts the bytes written since the last flush, and the most a sync of the
// calling thread (the commit's) still had to push out.
class UnflushedBytes final : public FileLayer {
public:
    // Building the object installs it as the file layer and destroying it restores the default, so
    // its scope must enclose the work being measured.
    UnflushedBytes() { setFileLayer(this); }
    ~UnflushedBytes() override { setFileLayer(nullptr); }

    ssize_t write(int fd, const void* data, std::size_t size) override
    {
        // Counts the requested size before the call, so a short write can only make the total too
        // high, never too low.
        m_unflushed += size;
        return FileLayer::write(fd, data, size);
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override
    {
        m_unflushed += size;
        return FileLayer::pwrite(fd, data, size, offset);
    }
    int fdatasync(int fd) override
    {
        m_unflushed = 0;
        return FileLayer::fdatasync(fd);
    }
    int fsync(int fd) override
    {
        // The amount must be read before it is reset below. Syncs on other threads only clear the
        // count. The explicit template argument is needed because std::max can't deduce one type
        // from a long long and an atomic.
        if (onCallingThread())
            mostUnflushedAtSync = std::max<long long>(mostUnflushedAtSync, m_unflushed);
        m_unflushed = 0;
        return FileLayer::fsync(fd);
    }

    // Needs no atomic: it is written only on the thread that built the object, and the test reads
    // it there.
    long long mostUnflushedAtSync = 0;

private:
    bool onCallingThread() const { return std::this_thread::get_id() == m_caller; }

    // Captured at construction, so the object must be built on the thread that runs the engine.
    std::thread::id m_caller = std::this_thread::get_id();
    // Atomic because writes and flushes may come from several threads at once.
    std::atomic<long long> m_unflushed{0};
};

TEST_F(EngineThreads, TheCommitFlushesTheHeaderAtMostNotTheFile)
{
    const std::string path = folder + "big.bin";
    const std::string plain = sampleBytes(6 * kChunk + 3);
    writeFile(path, plain);
    for (int threads : {0, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        setCipherThreads(threads);
        // A new counter for each thread count; its maximum spans the encryption, the decryption
        // and the wipe.
        UnflushedBytes device;
        ASSERT_EQ(encryptOne(path), 0);
        boxes.answerNext(IDYES); // replace the plain file
        ASSERT_EQ(decryptOne(path + ".velf"), 0);
        ASSERT_EQ(wipeOne(path + ".velf"), 0);
        // A Cancel confirmed while the file went to the device still stopped it:
        // what is left to the commit is the header at most.
        EXPECT_LE(device.mostUnflushedAtSync, 4096);
    }
    EXPECT_TRUE(readFile(path) == plain);
}

} // namespace
} // namespace velk::test
