#include "FileCipher.h"

#include "FileFailure.h"
#include "FileProgress.h"
#include "InputFile.h"
#include "OutputPaths.h"
#include "OverwriteQuestion.h"
#include "PseudoRandom.h"
#include "VelfFormat.h"
#include "WorkBuffer.h"
#include "config/Config.h"
#include "cipher/block/BlockCipher.h"
#include "platform/files/ReplacingFile.h"
#include "platform/progress/ProgressState.h"

#include <algorithm>
#include <cstring>

namespace velk {

void PadLastBlock(std::uint8_t block[8], std::size_t filled)
{
    for (std::size_t i = filled; i < velf::kValidCountOffset; ++i)
        block[i] = nextPseudoRandomByte();
    block[velf::kValidCountOffset] = static_cast<std::uint8_t>(filled);
}

namespace {

using Outcome = FileProgress::Outcome;

// Header with LastBlockPartial still 0 and the filler drawn for this file.
std::size_t prepareHeader(std::uint8_t header[velf::kHeaderSize], std::uint8_t* filler)
{
    std::memcpy(header + velf::kMagicOffset, velf::kMagic, sizeof velf::kMagic);
    header[velf::kLastBlockPartialOffset] = 0;
    seedPseudoRandom();
    const std::size_t fillerLength =
        velf::kFillerMinimum + velf::kFillerSpread * nextPseudoRandom() / 32768u;
    header[velf::kFillerLengthOffset] = static_cast<std::uint8_t>(fillerLength);
    for (std::size_t i = 0; i < fillerLength; ++i)
        filler[i] = nextPseudoRandomByte();
    return fillerLength;
}

// Encrypts the whole input into `output` behind the header and filler; sets
// `lastBlockPartial` when the final block was padded.
Outcome encryptBlocks(InputFile& input, ReplacingFile& output, const BlockCipher& cipher,
                      FileProgress& progress, bool& lastBlockPartial)
{
    WorkBuffer buffer(kWorkChunkBytes + velf::kBlockSize);
    const std::uint64_t total = input.size();
    std::uint64_t done = 0;
    for (;;) {
        const ssize_t got = input.readFull(buffer.data(), kWorkChunkBytes);
        if (got < 0)
            return Outcome::Failed;
        if (got == 0)
            return Outcome::Completed;
        const auto read = static_cast<std::size_t>(got);
        std::size_t length = read & ~(velf::kBlockSize - 1);
        if (const std::size_t tail = read - length) {
            PadLastBlock(buffer.data() + length, tail);
            lastBlockPartial = true;
            length += velf::kBlockSize;
        }
        for (std::size_t at = 0; at < length; at += kWorkSliceBytes) {
            const std::size_t slice = std::min(kWorkSliceBytes, length - at);
            cipher.encryptBlocks(buffer.data() + at, buffer.data() + at,
                                 slice / velf::kBlockSize);
            // Consumed input: the padding of a short final piece is not input.
            done += std::min(slice, read - std::min(read, at));
            if (progress.reportBytes(done, total))
                return Outcome::Aborted;
        }
        if (!output.write(buffer.data(), length))
            return Outcome::Failed;
        if (read < kWorkChunkBytes)
            return Outcome::Completed;
    }
}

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
            outcome = encryptBlocks(input, output, *cipher, progress, lastBlockPartial);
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
