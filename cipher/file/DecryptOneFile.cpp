#include "FileCipher.h"

#include "ChunkPipeline.h"
#include "ChunkWork.h"
#include "FileFailure.h"
#include "FileProgress.h"
#include "InputFile.h"
#include "OutputPaths.h"
#include "OverwriteQuestion.h"
#include "VelfFormat.h"
#include "WorkThreads.h"
#include "config/Config.h"
#include "cipher/block/BlockCipher.h"
#include "platform/files/ReplacingFile.h"

#include <algorithm>

namespace velk {
namespace {

using Outcome = FileProgress::Outcome;

// Bytes of the final plain block to write: all 8 unless the header says the
// block was padded, then its ValidCount; a count above 7 cannot come from
// PadLastBlock, and the block is then written whole rather than past its end.
std::size_t finalBlockLength(const std::uint8_t* block, bool lastBlockPartial)
{
    if (!lastBlockPartial)
        return velf::kBlockSize;
    const std::size_t validCount = block[velf::kValidCountOffset];
    return validCount > velf::kValidCountOffset ? velf::kBlockSize : validCount;
}

// Decryption of each chunk: a damaged file's trailing piece is completed with
// zeros, and the file's last block is written only up to its ValidCount.
class DecryptChunks final : public ChunkWork {
public:
    DecryptChunks(const BlockCipher& cipher, bool lastBlockPartial)
        : m_cipher(cipher), m_lastBlockPartial(lastBlockPartial)
    {
    }

    std::size_t prepare(std::uint8_t* data, std::size_t consumed) override
    {
        const std::size_t length = (consumed + velf::kBlockSize - 1) & ~(velf::kBlockSize - 1);
        std::fill(data + consumed, data + length, 0);
        return length;
    }
    void transform(std::uint8_t* data, std::size_t blocks) const override
    {
        m_cipher.decryptBlocks(data, data, blocks);
    }
    std::size_t outputLength(const std::uint8_t* data, std::size_t length, bool last) const override
    {
        if (!last || length == 0)
            return length;
        const std::size_t finalBlock = length - velf::kBlockSize;
        return finalBlock + finalBlockLength(data + finalBlock, m_lastBlockPartial);
    }

private:
    const BlockCipher& m_cipher;
    bool m_lastBlockPartial;
};

} // namespace

int DecryptOneFile(const std::string& path, int mode)
{
    clearFileFailure();
    const bool forView = mode == DecryptForView;
    const std::string outputPath = forView ? ViewTempPath(path) : decryptedOutputPath(path);
    if (!forView && !outputPath.empty() && !confirmOverwrite(outputPath))
        return 1;

    FileProgress progress(FileProgress::Kind::Cipher);
    progress.start(path);
    InputFile input;
    if (outputPath.empty())
        recordFileFailure(FileFailure::Reason::NoOutputName);
    if (outputPath.empty() || !input.open(path)) {
        progress.fail();
        return 1;
    }
    // A plain file is as private as its encrypted form; a view copy is the
    // user's alone and never written through a link planted at its name.
    const ReplacingFile::Options options =
        forView ? ReplacingFile::Options{.mode = 0600, .keepExistingMode = false, .followLink = false}
                : ReplacingFile::Options{.mode = input.mode()};
    ReplacingFile output(outputPath, options);
    if (!output.create()) {
        recordSystemFailure(output.error());
        progress.fail();
        return 1;
    }
    progress.beginProcessing();

    // The magic is not examined: without a checksum nothing could be concluded.
    std::uint8_t header[velf::kHeaderSize] = {};
    Outcome outcome = Outcome::Failed;
    const ssize_t headerRead = input.readFull(header, sizeof header);
    if (headerRead >= 0) {
        std::uint8_t filler[velf::kFillerMaximum];
        const std::size_t fillerLength = header[velf::kFillerLengthOffset];
        const ssize_t fillerRead =
            headerRead == sizeof header ? input.readFull(filler, fillerLength) : 0;
        if (fillerRead < 0)
            outcome = Outcome::Failed;
        else if (headerRead < static_cast<ssize_t>(sizeof header) ||
                 static_cast<std::size_t>(fillerRead) < fillerLength)
            outcome = Outcome::Completed; // too short to hold a block: empty output
        else if (auto cipher = makeBlockCipher(CurrentKey.Algorithm, CurrentKey.KeyBytes)) {
            DecryptChunks chunks(*cipher, header[velf::kLastBlockPartialOffset] == 1);
            ChunkPipeline pipeline(input, output, chunks, progress);
            outcome = pipeline.run(sizeof header + fillerLength, cipherThreadsFor(input.size()));
            cipher->clear();
        }
    }
    if (outcome == Outcome::Completed && !output.commit())
        outcome = Outcome::Failed;
    output.discard();
    if (outcome != Outcome::Completed)
        recordUnfinishedRun(outcome == Outcome::Aborted, output.error());
    return progress.end(outcome);
}

} // namespace velk
