#pragma once

#include <cstddef>
#include <cstdint>

namespace velk {

/// What encryption and decryption do differently to each chunk of a file on its
/// way through a ChunkPipeline. The pipeline calls every function from any thread,
/// for chunks in any order; only a call for the file's last chunk may change the
/// work's own state.
class ChunkWork {
public:
    virtual ~ChunkWork() = default;

    /// After `consumed` input bytes were read into `data`: completes a short final
    /// piece to a whole block and returns the bytes to cipher, a multiple of 8 no
    /// larger than the chunk. Only the file's last chunk can have such a piece.
    virtual std::size_t prepare(std::uint8_t* data, std::size_t consumed) = 0;
    /// Ciphers `blocks` 8-byte blocks from `in` into `out`, which may be `in`.
    virtual void transform(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const = 0;
    /// Bytes to write of a ciphered chunk of `length` bytes; `last` when no input
    /// follows it.
    virtual std::size_t outputLength(const std::uint8_t* data, std::size_t length,
                                     bool last) const = 0;

    /// A chunk's own input bytes before transform(), and the bytes of it that are
    /// written after, each starting `at` bytes into the work's input or output;
    /// for a check value over the cipher blocks in file order. The bytes handed
    /// over must stay as they are until waitPassed() passes their end; false when
    /// cancel() came first.
    virtual bool passInput(std::uint64_t at, const std::uint8_t* data, std::size_t size)
    {
        return (void)at, (void)data, (void)size, true;
    }
    virtual bool passOutput(std::uint64_t at, const std::uint8_t* data, std::size_t size)
    {
        return (void)at, (void)data, (void)size, true;
    }
    /// Whether passInput() keeps the input: the pipeline then ciphers each chunk
    /// into a buffer of its own.
    virtual bool keepsInput() const { return false; }
    /// Waits until the bytes handed over before `end` are no longer needed;
    /// false when cancel() came first.
    virtual bool waitPassed(std::uint64_t end) { return (void)end, true; }
    /// Ends every wait of passInput() and passOutput(): the run stops or failed.
    virtual void cancel() {}
    /// The run starts again from the first chunk.
    virtual void restart() {}
};

} // namespace velk
