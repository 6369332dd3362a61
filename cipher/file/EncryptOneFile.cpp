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
#include "platform/secure/SystemRandom.h"
#include "platform/progress/ProgressState.h"

#include <cstring>

namespace velk {

void PadLastBlock(std::uint8_t block[8], std::size_t filled)
{
    if (filled < velf::kValidCountOffset)
        fillSystemRandom(block + filled, velf::kValidCountOffset - filled);
    block[velf::kValidCountOffset] = static_cast<std::uint8_t>(filled);
}

namespace {

using Outcome = FileProgress::Outcome;

// Header with LastBlockPartial still 0 and the filler drawn for this file.
std::size_t prepareHeader(std::uint8_t header[velf::kHeaderSize], std::uint8_t* filler)
{
    std::memcpy(header + velf::kMagicOffset, velf::kMagic, sizeof velf::kMagic);
    header[velf::kLastBlockPartialOffset] = 0;
    const std::size_t fillerLength = velf::kFillerMinimum + systemRandomBelow(velf::kFillerSpread);
    header[velf::kFillerLengthOffset] = static_cast<std::uint8_t>(fillerLength);
    fillSystemRandom(filler, fillerLength);
    return fillerLength;
}

// Encryption of each chunk: a short final piece is padded to a whole block,
// which marks the file's last block as partial.
class EncryptChunks final : public ChunkWork {
public:
    explicit EncryptChunks(const BlockCipher& cipher) : m_cipher(cipher) {}

    std::size_t prepare(std::uint8_t* data, std::size_t consumed) override
    {
        std::size_t length = consumed & ~(velf::kBlockSize - 1);
        if (const std::size_t tail = consumed - length) {
            PadLastBlock(data + length, tail);
            m_lastBlockPartial = true;
            length += velf::kBlockSize;
        }
        return length;
    }
    void transform(std::uint8_t* data, std::size_t blocks) const override
    {
        m_cipher.encryptBlocks(data, data, blocks);
    }
    std::size_t outputLength(const std::uint8_t*, std::size_t length, bool) const override
    {
        return length;
    }

    bool lastBlockPartial() const { return m_lastBlockPartial; }

private:
    const BlockCipher& m_cipher;
    bool m_lastBlockPartial = false;
};

} // namespace

int EncryptOneFile(const std::string& path)
{
    clearFileFailure();
    const std::string outputPath = encryptedOutputPath(path);
    if (!confirmOverwrite(outputPath))
        return 1;

    FileProgress progress(FileProgress::Kind::Cipher);
    progress.start(path);
    std::uint8_t header[velf::kHeaderSize];
    std::uint8_t filler[velf::kFillerMaximum];
    const std::size_t fillerLength = prepareHeader(header, filler);

    InputFile input;
    if (!input.open(path)) {
        progress.fail();
        return 1;
    }
    // The encrypted file is as private as the original.
    ReplacingFile output(outputPath, {.mode = input.mode()});
    if (!output.create()) {
        recordSystemFailure(output.error());
        progress.fail();
        return 1;
    }
    progress.beginProcessing();

    // The header goes in last, once LastBlockPartial is known; until then the
    // first bytes are zero and an interrupted output carries no magic.
    const std::uint8_t placeholder[velf::kHeaderSize] = {};
    bool lastBlockPartial = false;
    Outcome outcome = Outcome::Failed;
    if (output.write(placeholder, sizeof placeholder) && output.write(filler, fillerLength)) {
        auto cipher = makeBlockCipher(CurrentKey.Algorithm, CurrentKey.KeyBytes);
        if (cipher) {
            EncryptChunks chunks(*cipher);
            ChunkPipeline pipeline(input, output, chunks, progress);
            outcome = pipeline.run(0, cipherThreadsFor(input.size()));
            lastBlockPartial = chunks.lastBlockPartial();
            cipher->clear();
        }
    }
    if (outcome == Outcome::Completed) {
        header[velf::kLastBlockPartialOffset] = lastBlockPartial ? 1 : 0;
        if (!output.writeAt(0, header, sizeof header) || !output.commit())
            outcome = Outcome::Failed;
    }
    output.discard();
    if (outcome != Outcome::Completed)
        recordUnfinishedRun(outcome == Outcome::Aborted, output.error());
    return progress.end(outcome);
}

} // namespace velk
