#include "FileCipher.h"

#include "FileFailure.h"
#include "FileProgress.h"
#include "InputFile.h"
#include "OutputPaths.h"
#include "OverwriteQuestion.h"
#include "VelfFormat.h"
#include "WorkBuffer.h"
#include "config/Config.h"
#include "cipher/block/BlockCipher.h"
#include "platform/files/ReplacingFile.h"

#include <algorithm>
#include <cstring>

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

// Decrypts every block after the filler. The last block of each full chunk is
// held back until the next read shows whether it is the file's final block.
Outcome decryptBlocks(InputFile& input, std::uint64_t position, bool lastBlockPartial,
                      ReplacingFile& output, const BlockCipher& cipher,
                      FileProgress& progress)
{
    WorkBuffer buffer(kWorkChunkBytes);
    const std::uint64_t total = input.size();
    std::size_t carried = 0; // `position` is the input offset of buffer[0]
    for (;;) {
        const ssize_t got = input.readFull(buffer.data() + carried, kWorkChunkBytes - carried);
        if (got < 0)
            return Outcome::Failed;
        const std::size_t filled = carried + static_cast<std::size_t>(got);
        const bool atEnd = filled < kWorkChunkBytes;
        // A damaged file's trailing piece is completed with zeros.
        std::size_t length = (filled + velf::kBlockSize - 1) & ~(velf::kBlockSize - 1);
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(filled),
                  buffer.begin() + static_cast<std::ptrdiff_t>(length), 0);
        if (!atEnd)
            length -= velf::kBlockSize;
        for (std::size_t at = 0; at < length; at += kWorkSliceBytes) {
            const std::size_t slice = std::min(kWorkSliceBytes, length - at);
            cipher.decryptBlocks(buffer.data() + at, buffer.data() + at,
                                 slice / velf::kBlockSize);
            if (progress.reportBytes(position + std::min(at + slice, filled), total))
                return Outcome::Aborted;
        }
        if (atEnd) {
            std::size_t writeLength = length;
            if (length > 0)
                writeLength = length - velf::kBlockSize +
                              finalBlockLength(buffer.data() + length - velf::kBlockSize,
                                               lastBlockPartial);
            return output.write(buffer.data(), writeLength) ? Outcome::Completed
                                                            : Outcome::Failed;
        }
        if (!output.write(buffer.data(), length))
            return Outcome::Failed;
        // The held-back block is still cipher text; it moves to the front.
        std::memcpy(buffer.data(), buffer.data() + length, velf::kBlockSize);
        carried = velf::kBlockSize;
        position += length;
    }
}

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
            outcome = decryptBlocks(input, sizeof header + fillerLength,
                                    header[velf::kLastBlockPartialOffset] == 1, output,
                                    *cipher, progress);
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
