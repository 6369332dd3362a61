#pragma once

#include "batch/FileBatch.h"
#include "cipher/block/BlockCipher.h"
#include "cipher/file/FileProcedures.h"
#include "cipher/file/WorkThreads.h"
#include "keystore/KeyRecord.h"
#include "platform/files/FileLayer.h"
#include "platform/progress/ProgressState.h"
#include "platform/progress/ProgressTarget.h"
#include "tests/support/TestServices.h"
#include "tests/support/ScriptedServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velk::test {

/// Every call the engine makes to the progress display, in order, as text
/// ("start <path> keepOk=0", "begin cancel=1", "percent 42", "stop", "finished",
/// "completed ok=1", "hide"). Hooks let a
/// test act at a given moment (press Cancel, look at the state). Calls from any
/// thread but the one that installed it are counted apart: the display belongs to
/// the user-interface thread.
class RecordingProgress final : public ProgressTarget {
public:
    RecordingProgress() { routeDisplay(this); }
    ~RecordingProgress() override { routeDisplay(nullptr); }

    void startFile(const std::string& path, bool keepOk) override
    {
        noteThread();
        log.push_back("start " + path + " keepOk=" + std::to_string(keepOk));
    }
    void beginProcessing(bool cancellable) override
    {
        noteThread();
        log.push_back("begin cancel=" + std::to_string(cancellable));
    }
    void showPercent(unsigned percent) override
    {
        noteThread();
        log.push_back("percent " + std::to_string(percent));
        percents.push_back(percent);
        if (onPercent)
            onPercent(percent);
    }
    void stopTimer() override { noteThread(); log.push_back("stop"); }
    void showFinished() override { noteThread(); log.push_back("finished"); }
    void showCompleted(bool ok) override
    {
        noteThread();
        log.push_back("completed ok=" + std::to_string(ok));
    }
    void hideDisplay() override { noteThread(); log.push_back("hide"); }

    /// The log without the percentages.
    std::vector<std::string> steps() const
    {
        std::vector<std::string> out;
        for (const auto& s : log)
            if (s.rfind("percent ", 0) != 0)
                out.push_back(s);
        return out;
    }

    std::vector<std::string> log;
    std::vector<unsigned> percents;
    std::function<void(unsigned)> onPercent;
    std::atomic<int> callsFromOtherThreads{0};

private:
    void noteThread()
    {
        if (std::this_thread::get_id() != m_owner)
            ++callsFromOtherThreads;
    }

    std::thread::id m_owner = std::this_thread::get_id();
};

/// The real file layer with switches to make single calls fail.
class FailingFileLayer : public FileLayer {
public:
    FailingFileLayer() { setFileLayer(this); }
    ~FailingFileLayer() override { setFileLayer(nullptr); }

    // Reads and writes at an offset come from several worker threads at once,
    // hence the atomic counts.
    ssize_t read(int fd, void* data, std::size_t size) override
    {
        growOnce(fd);
        return limited(failReadsAfter, bytesRead, EIO, size,
                       [&](std::size_t n) { return FileLayer::read(fd, data, n); });
    }
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override
    {
        growOnce(fd);
        if (shrinkTo >= 0) // as if the file were cut there while it is read
            size = offset >= shrinkTo ? 0 : std::min<std::size_t>(size, static_cast<std::size_t>(shrinkTo - offset));
        return limited(failReadsAfter, bytesRead, EIO, size,
                       [&](std::size_t n) { return FileLayer::pread(fd, data, n, offset); });
    }
    ssize_t write(int fd, const void* data, std::size_t size) override
    {
        return limited(failWritesAfter, written, ENOSPC, size,
                       [&](std::size_t n) { return FileLayer::write(fd, data, n); });
    }
    ssize_t pwrite(int fd, const void* data, std::size_t size, off_t offset) override
    {
        return limited(failWritesAfter, written, ENOSPC, size,
                       [&](std::size_t n) { return FileLayer::pwrite(fd, data, n, offset); });
    }
    int fsync(int fd) override
    {
        if (failFsync) {
            errno = EIO;
            return -1;
        }
        return FileLayer::fsync(fd);
    }
    int rename(const std::string& from, const std::string& to) override
    {
        if (failRename) {
            errno = EIO;
            return -1;
        }
        return FileLayer::rename(from, to);
    }

    long long failReadsAfter = -1; ///< bytes read before reads fail (EIO)
    std::atomic<long long> bytesRead{0};
    long long failWritesAfter = -1; ///< bytes accepted before writes fail (ENOSPC)
    std::atomic<long long> written{0};
    bool failFsync = false;
    bool failRename = false;
    long long shrinkTo = -1; ///< reads at an offset find the file ending here
    std::size_t growBy = 0;  ///< bytes appended to the file read, at its first read
    /// At the first read, the file's first and last 8 bytes are rewritten in place
    /// (same size); `restoreTimes` then puts its modification time back, as a
    /// program that hides its change would.
    bool rewriteInPlace = false;
    bool restoreTimes = false;

private:
    void growOnce(int fd)
    {
        if ((growBy == 0 && !rewriteInPlace) || m_grown.exchange(true))
            return;
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (rewriteInPlace) {
            rewriteEnds(path);
            return;
        }
        const int out = ::open(path.c_str(), O_WRONLY | O_APPEND);
        const std::string tail(growBy, 'g');
        if (out >= 0 && ::write(out, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size()))
            ::close(out);
    }
    void rewriteEnds(const std::string& path)
    {
        struct stat before {};
        const int out = ::open(path.c_str(), O_WRONLY);
        if (out < 0 || ::fstat(out, &before) != 0 || before.st_size < 16)
            return;
        const char news[8] = {'N', 'E', 'W', 'N', 'E', 'W', 'N', 'E'};
        if (::pwrite(out, news, 8, 0) == 8 && ::pwrite(out, news, 8, before.st_size - 8) == 8 &&
            restoreTimes) {
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ::futimens(out, times);
        }
        ::close(out);
    }
    std::atomic<bool> m_grown{false};

    // Passes at most `limit - count` bytes to `call`, then fails with `error`.
    template <class Call>
    static ssize_t limited(long long limit, std::atomic<long long>& count, int error, std::size_t size, Call call)
    {
        if (limit >= 0) {
            const long long before = count.load();
            if (before >= limit) {
                errno = error;
                return -1;
            }
            size = std::min<std::size_t>(size, static_cast<std::size_t>(limit - before));
        }
        const ssize_t n = call(size);
        if (n > 0)
            count += n;
        return n;
    }
};

/// Puts the engine's thread count back to its default when the test ends.
class ScopedCipherThreads {
public:
    ScopedCipherThreads() = default;
    ~ScopedCipherThreads() { setCipherThreads(-1); }
    ScopedCipherThreads(const ScopedCipherThreads&) = delete;
    ScopedCipherThreads& operator=(const ScopedCipherThreads&) = delete;
};

/// A fresh folder, a key of the test's own, scripted message boxes and a
/// recording progress display. The engine gets everything through the job the
/// fixture builds, so the progress variables, Cancel and the key are members
/// here: nothing a test sets outlives it.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = makeTempFolder("engine");
        useKey(1);
    }
    void TearDown() override
    {
        EXPECT_EQ(progress.callsFromOtherThreads, 0) << "the display was driven off its thread";
    }

    /// Makes a key current: algorithm 0 is DES, 1 Triple DES; `seed` varies it.
    void useKey(std::uint32_t algorithm, std::uint8_t seed = 1)
    {
        currentKey = KeyRecord{};
        currentKey.KeyId = 7;
        currentKey.Algorithm = algorithm;
        for (std::size_t i = 0; i < sizeof currentKey.KeyBytes; ++i)
            currentKey.KeyBytes[i] = static_cast<std::uint8_t>(seed * 37 + i * 11);
    }

    /// The blocks encrypted (or decrypted) on their own with the current key.
    std::string cipherWithCurrentKey(std::string blocks, bool encrypt) const
    {
        auto cipher = makeBlockCipher(currentKey.Algorithm, currentKey.KeyBytes);
        auto* data = reinterpret_cast<std::uint8_t*>(blocks.data());
        if (encrypt)
            cipher->encryptBlocks(data, data, blocks.size() / 8);
        else
            cipher->decryptBlocks(data, data, blocks.size() / 8);
        return blocks;
    }

    /// The job of one call: the routed progress display, the members below as
    /// progress variables and Cancel, no stop signal.
    FileJob job()
    {
        FileJob job;
        job.display = &routedDisplay();
        job.progress = {&progressBusy, &elapsedSeconds, &remainingSeconds};
        job.abort.cancel = &abortRequested;
        return job;
    }
    FileKey key() const { return {currentKey.Algorithm, currentKey.KeyBytes}; }

    /// Encryption and decryption beside the file as the commands run them: the
    /// overwrite question (as `overwrite` says) before the engine's call with the
    /// current key. Each keeps its outcome in lastOutcome and returns its result.
    int encryptOne(const std::string& path)
    {
        return (lastOutcome = FileBatch(job(), testServices(), key(), overwrite).encrypt(path)).result();
    }
    int decryptOne(const std::string& path)
    {
        return (lastOutcome = FileBatch(job(), testServices(), key(), overwrite).decrypt(path)).result();
    }
    /// The engine's decryption of `path` into its view copy in `viewFolder`.
    int decryptForView(const std::string& path, const std::string& viewFolder)
    {
        const Destination copy{ViewTempPath(path, viewFolder), true, true};
        return (lastOutcome = decryptFile(path, copy, key(), job())).result();
    }
    int wipeOne(const std::string& path) { return (lastOutcome = wipeFile(path, job())).result(); }
    VerifyResult verifyOne(const std::string& path)
    {
        lastOutcome = {};
        const VerifyResult result = verifyFile(path, key(), job().abort, lastOutcome.failure);
        if (result == VerifyResult::Failed && lastOutcome.succeeded())
            recordSystemFailure(lastOutcome.failure, EIO);
        return result;
    }

    /// Names in the folder (to see that no temporary file is left behind).
    std::vector<std::string> folderContents() const;

    std::string folder;
    KeyRecord currentKey{};
    std::atomic<bool> progressBusy{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<std::uint32_t> elapsedSeconds{0};
    std::atomic<std::uint32_t> remainingSeconds{0};
    OverwritePolicy overwrite = OverwritePolicy::Ask;
    FileOutcome lastOutcome;
    ScriptedMessageBox boxes;
    RecordingCursor cursor;
    RecordingProgress progress;
    ScopedCipherThreads threads;
};

/// Deterministic test content of `size` bytes, varied by `seed`.
std::string sampleBytes(std::size_t size, unsigned seed = 1);

} // namespace velk::test
