// How a large input is cut into chunks for the worker threads: wherever the output
// starts and wherever the input ends, every block is ciphered and written once in
// its place, the short final piece is completed once, and the progress counts each
// input byte once.
#include "EngineFixture.h"

#include "cipher/file/ChunkPipeline.h"
#include "cipher/file/ChunkWork.h"
#include "cipher/file/FileProgress.h"
#include "cipher/file/InputFile.h"
#include "cipher/file/WorkBuffer.h"
#include "platform/files/ReplacingFile.h"

#include <atomic>

namespace velk::test {
namespace {

constexpr std::size_t kChunk = kWorkChunkBytes;

// A stand-in cipher whose blocks can be told apart: each block is reversed and
// each of its bytes inverted. The final piece is completed with 0xEE and its
// length, as encryption completes it with filler and ValidCount; the last block
// loses its last `trimmed` bytes, as a decrypted padded block does.
class MarkedBlocks final : public ChunkWork {
public:
    explicit MarkedBlocks(std::size_t trimmed) : m_trimmed(trimmed) {}

    std::size_t prepare(std::uint8_t* data, std::size_t consumed) override
    {
        std::size_t length = consumed / 8 * 8;
        if (const std::size_t tail = consumed - length) {
            for (std::size_t i = tail; i < 7; ++i)
                data[length + i] = 0xEE;
            data[length + 7] = static_cast<std::uint8_t>(tail);
            ++completedPieces;
            length += 8;
        }
        return length;
    }
    void transform(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override
    {
        for (std::size_t b = 0; b < blocks; ++b)
            for (int i = 0; i < 4; ++i) {
                const std::uint8_t low = in[8 * b + i];
                const std::uint8_t high = in[8 * b + 7 - i];
                out[8 * b + i] = static_cast<std::uint8_t>(~high);
                out[8 * b + 7 - i] = static_cast<std::uint8_t>(~low);
            }
    }
    std::size_t outputLength(const std::uint8_t*, std::size_t length, bool last) const override
    {
        return last && length >= m_trimmed ? length - m_trimmed : length;
    }

    std::atomic<int> completedPieces{0};

private:
    std::size_t m_trimmed;
};

std::string markedBlocks(std::string plain, std::size_t trimmed)
{
    if (const std::size_t tail = plain.size() % 8) {
        plain.append(7 - tail, '\xEE');
        plain.push_back(static_cast<char>(tail));
    }
    MarkedBlocks work(0);
    auto* data = reinterpret_cast<std::uint8_t*>(plain.data());
    work.transform(data, data, plain.size() / 8);
    return plain.substr(0, plain.size() - std::min(trimmed, plain.size()));
}

class ChunkCutting : public EngineTest {};

TEST_F(ChunkCutting, EveryBlockLandsOnceInItsPlaceWhereverTheOutputStarts)
{
    struct Case {
        std::size_t inputStart;  ///< bytes of the input before the work (a header read)
        std::size_t outputStart; ///< bytes of the output before it (a header written)
        std::size_t size;        ///< input bytes after inputStart
        std::size_t trimmed;
    };
    // Output starts on and off a block; input ends on a chunk edge, just past one
    // inside a short block, and with a short block cut by the output's chunk edge.
    const Case cases[] = {
        {0, 0, 3 * kChunk, 0},         {0, 37, 3 * kChunk, 0},        {0, 259, 2 * kChunk + 5, 0},
        {0, 37, 2 * kChunk - 37 + 3, 0}, {0, 37, 2 * kChunk - 32 + 5, 0}, {0, 8, kChunk + 13, 0},
        {21, 0, 2 * kChunk + 16, 5},   {21, 0, kChunk + 3, 2},
    };
    const std::string inputPath = folder + "in.bin";
    const std::string outputPath = folder + "out.bin";
    for (const Case& c : cases) {
        for (unsigned threads : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE("output at " + std::to_string(c.outputStart) + ", input at " +
                         std::to_string(c.inputStart) + ", " + std::to_string(c.size) + " bytes, " +
                         std::to_string(threads) + " threads");
            const std::string head(c.inputStart, 'h');
            const std::string plain = sampleBytes(c.size, static_cast<unsigned>(c.size + c.outputStart));
            writeFile(inputPath, head + plain);
            progress.percents.clear();

            FileFailure failure;
            InputFile input(failure);
            ASSERT_TRUE(input.open(inputPath));
            if (c.inputStart > 0) {
                std::string skipped(c.inputStart, '\0');
                ASSERT_EQ(input.readFull(skipped.data(), skipped.size()), static_cast<ssize_t>(c.inputStart));
            }
            ReplacingFile output(outputPath, {});
            ASSERT_TRUE(output.create());
            const std::string prefix(c.outputStart, 'p');
            ASSERT_TRUE(output.write(prefix.data(), prefix.size()));
            MarkedBlocks work(c.trimmed);
            const FileJob pipelineJob = job();
            FileProgress fileProgress(FileProgress::Kind::Cipher, pipelineJob);
            fileProgress.start(inputPath);
            fileProgress.beginProcessing();
            ChunkPipeline pipeline(input, output, work, fileProgress);
            ASSERT_EQ(pipeline.run(c.inputStart, threads), FileProgress::Outcome::Completed);
            ASSERT_TRUE(output.commit());

            EXPECT_TRUE(readFile(outputPath) == prefix + markedBlocks(plain, c.trimmed));
            EXPECT_EQ(work.completedPieces, c.size % 8 ? 1 : 0);
            ASSERT_FALSE(progress.percents.empty());
            EXPECT_EQ(progress.percents.back(), 100u);
            EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
        }
    }
}

} // namespace
} // namespace velk::test
