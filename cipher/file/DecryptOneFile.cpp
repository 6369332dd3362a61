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
#include "VelfHeader.h"
#include "WorkThreads.h"
#include "cipher/block/BlockCipher.h"
#include "platform/files/ProcessUmask.h"
#include "platform/files/ReplacingFile.h"

#include <cerrno>
#include <optional>


namespace velk {
namespace {

using Outcome = FileProgress::Outcome;

// A padded final block holds 1 to 7 file bytes, its ValidCount; any other count
// cannot come from PadLastBlock and proves a wrong key or a damaged file.
bool validCountFits(const std::uint8_t* block)
{
    const std::size_t validCount = block[velf::kValidCountOffset];
    return validCount >= 1 && validCount < velf::kValidCountOffset + 1;
}

// Decryption of each chunk, the cipher blocks passed on to the check value (when
// the file has one) before they are deciphered; the file's last block is written
// only up to its ValidCount.
class DecryptChunks final : public TaggedChunkWork {
public:
    DecryptChunks(const BlockCipher& cipher, bool lastBlockPartial, CipherTextTag* tag)
        : TaggedChunkWork(tag), m_cipher(cipher), m_lastBlockPartial(lastBlockPartial)
    {
    }

    std::size_t prepare(std::uint8_t*, std::size_t consumed) override
    {
        return consumed; // whole blocks: readVelfHeader refused anything else
    }
    void transform(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override
    {
        m_cipher.decryptBlocks(in, out, blocks);
    }
    std::size_t outputLength(const std::uint8_t* data, std::size_t length, bool last) const override
    {
        if (!last || length == 0 || !m_lastBlockPartial)
            return length;
        const std::size_t finalBlock = length - velf::kBlockSize;
        if (!validCountFits(data + finalBlock)) {
            m_badCount = true;
            return finalBlock;
        }
        return finalBlock + data[finalBlock + velf::kValidCountOffset];
    }
    bool passInput(std::uint64_t at, const std::uint8_t* data, std::size_t size) override
    {
        return passToTag(at, data, size);
    }
    bool keepsInput() const override { return m_tag != nullptr; }
    void restart() override
    {
        TaggedChunkWork::restart();
        m_badCount = false;
    }

    /// The last block's ValidCount was out of range.
    bool badCount() const { return m_badCount; }

private:
    const BlockCipher& m_cipher;
    bool m_lastBlockPartial;
    mutable bool m_badCount = false; // set by the last chunk's call alone
};

} // namespace

FileOutcome decryptFile(const std::string& path, const Destination& destination, const FileKey& key,
                        const FileJob& job)
{
    FileOutcome outcome;
    if (!admitDestination(path, destination, outcome.failure))
        return outcome;
    const std::string& outputPath = destination.path;
    const bool forView = destination.privateCopy;

    FileProgress progress(FileProgress::Kind::Cipher, job);
    progress.start(path);
    InputFile input(outcome.failure);
    // What is provably not a good decryption never reaches the output's name: the
    // header and the key-check value are checked before any output is made or
    // any block deciphered, the tag and the last block's count after the last
    // block, before the commit.
    VelfHeader header;
    std::optional<CheckValue> check;
    bool readable = input.open(path) && readVelfHeader(input, header);
    if (readable && header.checkVersion != 0) {
        check.emplace(header.checkVersion, key.algorithm, key.bytes,
                      header.bytes + velf::kFillerOffset + velf::kCheckSaltOffset);
        if (!check->ready())
            recordFileFailure(outcome.failure, FileFailure::Reason::System, EIO);
        else if (!check->keyCheckMatches(header.bytes))
            recordFileFailure(outcome.failure, FileFailure::Reason::WrongKey);
        readable = outcome.failure.reason == FileFailure::Reason::None;
    }
    if (!readable) {
        progress.fail();
        return outcome;
    }
    // A plain file is as private as its encrypted form, and no more open than
    // the user's umask allows (a .velf from a download or a FAT stick is often
    // 0666); a view copy is the user's alone and never written through a link
    // planted at its name.
    const ReplacingFile::Options options =
        forView ? ReplacingFile::Options{.mode = 0600, .keepExistingMode = false, .followLink = false}
                : ReplacingFile::Options{.mode = static_cast<mode_t>(input.mode() & ~processUmask())};
    ReplacingFile output(outputPath, options);
    if (!output.create()) {
        recordSystemFailure(outcome.failure, output.error());
        progress.fail();
        return outcome;
    }
    progress.beginProcessing();

    Outcome run = Outcome::Failed;
    std::optional<CipherTextTag> tag;
    if (check)
        tag.emplace(*check);
    auto cipher = makeBlockCipher(key.algorithm, key.bytes);
    if (cipher) {
        DecryptChunks chunks(*cipher, header.lastBlockPartial, tag ? &*tag : nullptr);
        ChunkPipeline pipeline(input, output, chunks, progress);
        run = pipeline.run(header.length, cipherThreadsFor(input.size()));
        cipher->clear();
        if (run == Outcome::Completed) {
            // With the key-check value matched, a tag that differs means changed bytes.
            if (tag && (tag->added() != header.cipherBytes || !check->finishAndCompare(header.bytes))) {
                recordFileFailure(outcome.failure, header.checkVersion == velf::kCheckVersion
                                                       ? FileFailure::Reason::Damaged
                                                       : FileFailure::Reason::WrongKey);
                run = Outcome::Failed;
            } else if (chunks.badCount()) {
                recordFileFailure(outcome.failure, FileFailure::Reason::WrongKey);
                run = Outcome::Failed;
            }
        }
    }
    if (run == Outcome::Completed && !output.commit())
        run = Outcome::Failed;
    output.discard();
    if (run != Outcome::Completed)
        recordUnfinishedRun(outcome.failure, run == Outcome::Aborted, output.error());
    progress.end(run);
    outcome.unchecked = outcome.succeeded() && !check;
    return outcome;
}

} // namespace velk
