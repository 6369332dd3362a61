#include "FileCipher.h"

#include "CheckValue.h"
#include "ChunkPipeline.h"
#include "CipherTextTag.h"
#include "FileFailure.h"
#include "FileProgress.h"
#include "InputFile.h"
#include "OutputPaths.h"
#include "DestinationCheck.h"
#include "TaggedChunkWork.h"
#include "VelfFormat.h"
#include "WorkThreads.h"
#include "cipher/block/BlockCipher.h"
#include "platform/files/ReplacingFile.h"
#include "platform/secure/SystemRandom.h"

#include <cstring>
#include <optional>

namespace velk {

void PadLastBlock(std::uint8_t block[8], std::size_t filled)
{
    if (filled < velf::kValidCountOffset)
        fillSystemRandom(block + filled, velf::kValidCountOffset - filled);
    block[velf::kValidCountOffset] = static_cast<std::uint8_t>(filled);
}

namespace {

using Outcome = FileProgress::Outcome;

// Header with LastBlockPartial still 0, and a filler of a length drawn for this
// file that starts with the check marker, `version` and a fresh salt (unless the
// file is to carry no check value); the tag goes in at the end.
std::size_t prepareHeader(std::uint8_t* headerAndFiller, std::uint8_t version)
{
    std::memcpy(headerAndFiller + velf::kMagicOffset, velf::kMagic, sizeof velf::kMagic);
    headerAndFiller[velf::kLastBlockPartialOffset] = 0;
    const std::size_t fillerLength =
        velf::kCheckedFillerMinimum +
        systemRandomBelow(velf::kFillerWrittenMaximum - velf::kCheckedFillerMinimum + 1);
    headerAndFiller[velf::kFillerLengthOffset] = static_cast<std::uint8_t>(fillerLength);
    std::uint8_t* filler = headerAndFiller + velf::kFillerOffset;
    fillSystemRandom(filler, fillerLength);
    if (version == 0)
        return fillerLength;
    std::memcpy(filler, velf::kCheckMarker, sizeof velf::kCheckMarker);
    filler[velf::kCheckVersionOffset] = version;
    std::memset(filler + velf::kCheckSaltOffset + velf::kCheckSaltSize, 0,
                velf::kCheckedFillerMinimum - velf::kCheckSaltOffset - velf::kCheckSaltSize);
    return fillerLength;
}

// Encryption of each chunk: a short final piece is padded to a whole block,
// which marks the file's last block as partial.
class EncryptChunks final : public TaggedChunkWork {
public:
    EncryptChunks(const BlockCipher& cipher, CipherTextTag* tag) : TaggedChunkWork(tag), m_cipher(cipher) {}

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
    void transform(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override
    {
        m_cipher.encryptBlocks(in, out, blocks);
    }
    std::size_t outputLength(const std::uint8_t*, std::size_t length, bool) const override
    {
        return length;
    }

    bool passOutput(std::uint64_t at, const std::uint8_t* data, std::size_t size) override
    {
        return passToTag(at, data, size);
    }

    bool lastBlockPartial() const { return m_lastBlockPartial; }

private:
    const BlockCipher& m_cipher;
    bool m_lastBlockPartial = false;
};

} // namespace

FileOutcome encryptFile(const std::string& path, const Destination& destination, const FileKey& key,
                        const FileJob& job)
{
    FileOutcome outcome;
    if (!admitDestination(path, destination, outcome.failure))
        return outcome;
    const std::string& outputPath = destination.path;

    FileProgress progress(FileProgress::Kind::Cipher, job);
    progress.start(path);
    std::uint8_t header[velf::kHeaderSize + velf::kFillerMaximum];
    const std::uint8_t version = writtenCheckVersion();
    const std::size_t headerLength = velf::kHeaderSize + prepareHeader(header, version);

    InputFile input(outcome.failure);
    if (!input.open(path)) {
        progress.fail();
        return outcome;
    }
    // The encrypted file is as private as the original.
    ReplacingFile output(outputPath, {.mode = input.mode()});
    if (!output.create()) {
        recordSystemFailure(outcome.failure, output.error());
        progress.fail();
        return outcome;
    }
    progress.beginProcessing();

    // The header goes in last, once LastBlockPartial and the tag are known; until
    // then the first bytes are zero and an interrupted output carries no magic.
    const std::uint8_t placeholder[velf::kHeaderSize] = {};
    bool lastBlockPartial = false;
    Outcome run = Outcome::Failed;
    std::optional<CheckValue> check;
    if (version != 0) {
        check.emplace(version, key.algorithm, key.bytes, header + velf::kFillerOffset + velf::kCheckSaltOffset);
        if (check->ready() && version == velf::kCheckVersion)
            check->writeKeyCheck(header);
    }
    std::optional<CipherTextTag> tag;
    if (check)
        tag.emplace(*check);
    if ((!check || check->ready()) && output.write(placeholder, sizeof placeholder) &&
        output.write(header + velf::kFillerOffset, headerLength - velf::kHeaderSize)) {
        auto cipher = makeBlockCipher(key.algorithm, key.bytes);
        if (cipher) {
            EncryptChunks chunks(*cipher, tag ? &*tag : nullptr);
            ChunkPipeline pipeline(input, output, chunks, progress);
            run = pipeline.run(0, cipherThreadsFor(input.size()));
            lastBlockPartial = chunks.lastBlockPartial();
            cipher->clear();
        }
    }
    // Every cipher block went into the tag, or the file is not written.
    const std::uint64_t cipherBytes = (input.size() + velf::kBlockSize - 1) / velf::kBlockSize * velf::kBlockSize;
    if (run == Outcome::Completed && tag && tag->added() != cipherBytes)
        run = Outcome::Failed;
    if (run == Outcome::Completed) {
        header[velf::kLastBlockPartialOffset] = lastBlockPartial ? 1 : 0;
        if ((check && !check->finishInto(header)) || !output.writeAt(0, header, headerLength) || !output.commit())
            run = Outcome::Failed;
    }
    output.discard();
    if (run != Outcome::Completed)
        recordUnfinishedRun(outcome.failure, run == Outcome::Aborted, output.error());
    progress.end(run);
    return outcome;
}

} // namespace velk
