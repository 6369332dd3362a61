#include "VerifyOneFile.h"

#include "CheckValue.h"
#include "FileFailure.h"
#include "InputFile.h"
#include "VelfHeader.h"
#include "WorkBuffer.h"
#include "cipher/block/BlockCipher.h"
#include "platform/secure/SecureZero.h"

namespace velk {
namespace {

VerifyResult verifyCheckValue(InputFile& input, const VelfHeader& header, const FileKey& key,
                              const AbortToken& abort)
{
    CheckValue check(key.algorithm, key.bytes,
                     header.bytes + velf::kFillerOffset + velf::kCheckSaltOffset);
    if (!check.ready()) {
        recordFileFailure(input.failure(), FileFailure::Reason::System);
        return VerifyResult::Failed;
    }
    WorkBuffer buffer(kWorkChunkBytes);
    std::uint64_t hashed = 0;
    for (;;) {
        if (abort.requested()) {
            recordFileFailure(input.failure(), FileFailure::Reason::Cancelled);
            return VerifyResult::Failed;
        }
        const ssize_t got = input.readFull(buffer.data(), buffer.size());
        if (got < 0)
            return VerifyResult::Failed;
        check.addCipherBlocks(buffer.data(), static_cast<std::size_t>(got));
        hashed += static_cast<std::uint64_t>(got);
        if (static_cast<std::size_t>(got) < buffer.size())
            break;
    }
    if (hashed != header.cipherBytes || !input.unchanged()) {
        recordFileFailure(input.failure(), FileFailure::Reason::Changed);
        return VerifyResult::Failed;
    }
    std::uint8_t computed[velf::kCheckTagSize];
    if (!check.finish(header.bytes, computed) ||
        !tagsEqual(computed, header.bytes + velf::kFillerOffset + velf::kCheckTagOffset)) {
        recordFileFailure(input.failure(), FileFailure::Reason::WrongKey);
        return VerifyResult::Failed;
    }
    return VerifyResult::Intact;
}

// Without a check value only a padded last block can prove the key wrong.
VerifyResult verifyLastBlock(InputFile& input, const VelfHeader& header, const FileKey& key)
{
    if (!header.lastBlockPartial)
        return VerifyResult::Unchecked;
    std::uint8_t block[velf::kBlockSize];
    if (input.readAt(block, sizeof block, input.size() - sizeof block) != static_cast<ssize_t>(sizeof block)) {
        recordFileFailure(input.failure(), FileFailure::Reason::Changed);
        return VerifyResult::Failed;
    }
    auto cipher = makeBlockCipher(key.algorithm, key.bytes);
    if (!cipher) {
        recordFileFailure(input.failure(), FileFailure::Reason::System);
        return VerifyResult::Failed;
    }
    cipher->decryptBlocks(block, block, 1);
    cipher->clear();
    const unsigned validCount = block[velf::kValidCountOffset];
    secureZero(block, sizeof block);
    if (validCount < 1 || validCount > velf::kValidCountOffset) {
        recordFileFailure(input.failure(), FileFailure::Reason::WrongKey);
        return VerifyResult::Failed;
    }
    return VerifyResult::Unchecked;
}

} // namespace

VerifyResult verifyFile(const std::string& path, const FileKey& key, const AbortToken& abort,
                        FileFailure& failure)
{
    failure = {};
    InputFile input(failure);
    VelfHeader header;
    if (!input.open(path) || !readVelfHeader(input, header))
        return VerifyResult::Failed;
    return header.checked ? verifyCheckValue(input, header, key, abort) : verifyLastBlock(input, header, key);
}

} // namespace velk
