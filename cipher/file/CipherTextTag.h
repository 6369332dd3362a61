#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

namespace velk {

class CheckValue;

/// Feeds a CheckValue the cipher blocks of a file in file order while the
/// pipeline's workers make them in any order, without making a worker wait for
/// the hashing of another's bytes. A worker hands its bytes in and goes on: when
/// they are next in file order and nobody is hashing, it hashes them at once,
/// together with any handed in behind them meanwhile; otherwise whoever hashes
/// takes them in turn. The bytes must stay as they are until hashed() passes
/// their end: a worker reuses a buffer only then, and holds a few buffers so
/// that it rarely has to wait for that.
class CipherTextTag {
public:
    explicit CipherTextTag(CheckValue& value) : m_value(value) {}

    /// Hands over `size` bytes that start `at` bytes into the cipher blocks;
    /// false when cancel() came first (the bytes are then not taken).
    bool add(std::uint64_t at, const std::uint8_t* data, std::size_t size);
    /// Waits until every byte before `end` was hashed; false when cancel() came
    /// first, once no hashing of handed-in bytes is under way.
    bool waitHashed(std::uint64_t end);
    /// Ends every wait, refuses every later add() and stops the hashing after
    /// the bytes under way.
    void cancel();
    /// Starts again from the first cipher byte, not cancelled. Nothing may be
    /// handed in or hashing meanwhile.
    void restart();
    /// Cipher bytes hashed so far.
    std::uint64_t added() const;

private:
    struct Piece {
        const std::uint8_t* data;
        std::size_t size;
    };

    CheckValue& m_value;
    mutable std::mutex m_mutex;
    std::condition_variable m_advanced;
    std::map<std::uint64_t, Piece> m_waiting; ///< handed in, not hashed, by where they start
    std::uint64_t m_added = 0;
    bool m_hashing = false;
    bool m_cancelled = false;
};

/// The benchmark's reading of what the tags cost inside the engine: from
/// startTagMeter() on, every CipherTextTag adds the time its hashing took (the
/// steady clock around each piece) to tagMeterNanoseconds(). Off unless started:
/// the programs never start it.
void startTagMeter();
std::uint64_t tagMeterNanoseconds();

} // namespace velk
