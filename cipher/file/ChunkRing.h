#pragma once

#include "WorkBuffer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace velk {

class ChunkWork;
class InputFile;
class ReplacingFile;

/// The shared state of a threaded ChunkPipeline: a fixed ring of chunk buffers and
/// the loops its threads run. The reader fills free buffers in file order, any
/// number of cipher threads claim slices of the filled ones, and the writer writes
/// each chunk once all its slices are ciphered and it is known whether input follows
/// it, then frees the buffer. Nothing here touches the progress display.
class ChunkRing {
public:
    ChunkRing(InputFile& input, ReplacingFile& output, ChunkWork& work);

    /// Thread bodies; each returns at the end of its work, on a failure or once
    /// stop() was called.
    void readLoop();
    void cipherLoop();
    void writeLoop();

    /// What the calling thread sees of the work.
    struct Status {
        std::uint64_t doneBytes = 0; ///< input bytes ciphered so far
        bool finished = false;       ///< every chunk written
        bool failed = false;         ///< a read or write failed
    };
    /// Waits until the work is finished or failed, or until `deadline`.
    Status waitUntil(std::chrono::steady_clock::time_point deadline);

    /// Makes every loop return within one slice of its current work.
    void stop();

private:
    // Cipher threads claim and finish slices without the lock; a chunk is only
    // written and reused once no cipher thread works on it any more.
    struct Chunk {
        WorkBuffer data;
        std::size_t consumed = 0; ///< input bytes read into it
        std::size_t length = 0;   ///< bytes to cipher
        std::size_t slices = 0;
        std::atomic<std::size_t> claimed{0};  ///< slices handed out (may pass `slices`)
        std::atomic<std::size_t> ciphered{0}; ///< slices finished
        unsigned workers = 0;     ///< cipher threads on it
        bool endKnown = false;    ///< whether input follows is known
        bool last = false;        ///< no input follows
    };

    Chunk& chunk(std::uint64_t sequence) { return m_chunks[sequence % m_chunks.size()]; }
    bool writable(std::uint64_t sequence);
    void fail();

    InputFile& m_input;
    ReplacingFile& m_output;
    ChunkWork& m_work;

    std::mutex m_mutex;
    std::condition_variable m_spaceFreed;  // reader waits
    std::condition_variable m_chunkRead;   // cipher threads wait
    std::condition_variable m_chunkReady;  // writer waits
    std::condition_variable m_statusChanged; // calling thread waits
    std::array<Chunk, 8> m_chunks;
    std::uint64_t m_published = 0; ///< chunks read
    std::uint64_t m_claiming = 0;  ///< first chunk with slices left to claim
    std::uint64_t m_written = 0;   ///< chunks written
    std::atomic<std::uint64_t> m_doneBytes{0};
    bool m_inputEnded = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_stopped = false;
    std::atomic<bool> m_stopping{false}; ///< m_stopped, seen between slices
};

} // namespace velk
