/*
 * Finds which of several keys opens an encrypted file and whether its bytes are intact, without
 * writing anything. The header decides the path: with a check value, checksFor() sets up one
 * candidate per key and hashCipherBlocks() runs the file through them all; without one, a single
 * key can at most be refuted by the last block. Candidates and their key indexes sit in parallel
 * vectors that must keep the same order. Reasons for failure go to the caller's record, which the
 * input file shares.
 */
#include "VerifyOneFile.h"

#include "CheckValue.h"
#include "FileFailure.h"
#include "InputFile.h"
#include "VelfHeader.h"
#include "WorkBuffer.h"
#include "cipher/block/BlockCipher.h"
#include "platform/secure/SecureZero.h"

#include <cerrno>
#include <memory>

namespace velk {
namespace {

using Reason = FileFailure::Reason;

std::unique_ptr<CheckValue> checkValueFor(const VelfHeader& header, const FileKey& key)
{
    return std::make_unique<CheckValue>(header.checkVersion, key.algorithm, key.bytes,
                                        header.bytes + velf::kFillerOffset + velf::kCheckSaltOffset);
}

// Hashes every cipher block into each of `checks` in one pass and says which tags
// match, in `matches`; false (the reason recorded) when the file could not be read
// whole or changed.
bool hashCipherBlocks(InputFile& input, const VelfHeader& header,
                      const std::vector<std::unique_ptr<CheckValue>>& checks, const AbortToken& abort,
                      std::vector<bool>& matches)
{
    // The input must stand at the first cipher block, where readVelfHeader() leaves it.
    WorkBuffer buffer(kWorkChunkBytes);
    std::uint64_t hashed = 0;
    for (;;) {
        if (abort.requested()) {
            recordFileFailure(input.failure(), Reason::Cancelled);
            return false;
        }
        const ssize_t got = input.readFull(buffer.data(), buffer.size());
        if (got < 0)
            return false;
        for (const auto& check : checks)
            check->addCipherBlocks(buffer.data(), static_cast<std::size_t>(got));
        hashed += static_cast<std::uint64_t>(got);
        // A short count marks the end of the file. When the cipher bytes are an exact multiple of
        // the buffer size, one more round reads 0 bytes and stops.
        if (static_cast<std::size_t>(got) < buffer.size())
            break;
    }
    // Tested before any tag is compared, so that a file that grew, shrank or changed during the
    // pass is reported as Changed and not as a wrong key.
    if (hashed != header.cipherBytes || !input.unchanged()) {
        recordFileFailure(input.failure(), Reason::Changed);
        return false;
    }
    matches.clear();
    // The header bytes go in last because the tag's message ends with them. The results keep the
    // order of `checks`.
    for (const auto& check : checks)
        matches.push_back(check->finishAndCompare(header.bytes));
    return true;
}

// Without a check value only a padded last block can prove the key wrong.
VerifyResult verifyLastBlock(InputFile& input, const VelfHeader& header, const FileKey& key)
{
    if (!header.lastBlockPartial)
        return VerifyResult::Unchecked;
    std::uint8_t block[velf::kBlockSize];
    // A header with LastBlockPartial set was accepted only with at least one whole block, so this
    // offset cannot fall below zero.
    if (input.readAt(block, sizeof block, input.size() - sizeof block) != static_cast<ssize_t>(sizeof block)) {
        recordFileFailure(input.failure(), Reason::Changed);
        return VerifyResult::Failed;
    }
    auto cipher = makeBlockCipher(key.algorithm, key.bytes);
    if (!cipher) {
        recordFileFailure(input.failure(), Reason::System);
        return VerifyResult::Failed;
    }
    cipher->decryptBlocks(block, block, 1);
    cipher->clear();
    const unsigned validCount = block[velf::kValidCountOffset];
    secureZero(block, sizeof block);
    // The right key gives a count of 1 to 7; 0 or 8 and above refute the key. A wrong key still
    // lands in that range about 7 times in 256, so passing yields Unchecked and not Intact.
    if (validCount < 1 || validCount > velf::kValidCountOffset) {
        recordFileFailure(input.failure(), Reason::WrongKey);
        return VerifyResult::Failed;
    }
    return VerifyResult::Unchecked;
}

// Sets up the check value of each of `keys`, leaving out those whose key-check
// value differs; `indexes` says which key each one belongs to.
bool checksFor(const VelfHeader& header, const std::vector<FileKey>& keys,
               std::vector<std::unique_ptr<CheckValue>>& checks, std::vector<std::size_t>& indexes,
               FileFailure& failure)
{
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto check = checkValueFor(header, keys[i]);
        if (!check->ready()) {
            recordFileFailure(failure, Reason::System, EIO);
            return false;
        }
        if (!check->keyCheckMatches(header.bytes))
            continue;
        // Both vectors grow together: if only keys[2] is kept, checks[0] pairs with indexes[0] =
        // 2.
        checks.push_back(std::move(check));
        indexes.push_back(i);
        // A key-check value names its key: the search ends at the first.
        if (header.checkVersion == velf::kCheckVersion)
            break;
    }
    return true;
}

} // namespace

// The result starts as Failed, so each early return after a recorded failure needs no further
// assignment. Only a matching tag or a file without a check value changes it.
KeySearch findOpeningKey(const std::string& path, const std::vector<FileKey>& keys, const AbortToken& abort,
                         FileFailure& failure)
{
    failure = {};
    KeySearch search;
    InputFile input(failure);
    VelfHeader header;
    if (!input.open(path) || !readVelfHeader(input, header))
        return search;
    search.checkVersion = header.checkVersion;
    if (header.checkVersion == 0) {
        // Without a check value no key can be named; one key may still be refuted.
        search.result = keys.size() == 1 ? verifyLastBlock(input, header, keys.front()) : VerifyResult::Unchecked;
        return search;
    }
    std::vector<std::unique_ptr<CheckValue>> checks;
    std::vector<std::size_t> indexes;
    if (!checksFor(header, keys, checks, indexes, failure))
        return search;
    // Reached when the key-check value turned down every key, and also for an empty key list; no
    // cipher block has been read yet.
    if (checks.empty()) {
        recordFileFailure(failure, Reason::WrongKey);
        return search;
    }
    std::vector<bool> matches;
    if (!hashCipherBlocks(input, header, checks, abort, matches))
        return search;
    // The first match wins, so of duplicate keys the lowest index is reported.
    for (std::size_t i = 0; i < matches.size(); ++i)
        if (matches[i]) {
            search.result = VerifyResult::Intact;
            search.key = indexes[i];
            return search;
        }
    // With a key-check value checksFor() stops at its first match, so exactly one candidate was
    // hashed and front() is that key. An HMAC tag cannot tell a wrong key from changed bytes, so
    // that case ends as WrongKey with no key named.
    if (header.checkVersion == velf::kCheckVersion) {
        // The key-check value named the key: bytes changed.
        search.key = indexes.front();
        recordFileFailure(failure, Reason::Damaged);
    } else {
        recordFileFailure(failure, Reason::WrongKey);
    }
    return search;
}

// Searching a list of one also lets a file without a check value reach the last-block test, which
// findOpeningKey() makes for a single key only.
VerifyResult verifyFile(const std::string& path, const FileKey& key, const AbortToken& abort,
                        FileFailure& failure)
{
    return findOpeningKey(path, {key}, abort, failure).result;
}

// The failure record is local and dropped, so the caller sees an unreadable file and a file no key
// fits alike. A match says nothing about the cipher blocks, which may still be damaged.
std::optional<std::size_t> keyCheckMatch(const std::string& path, const std::vector<FileKey>& keys)
{
    FileFailure failure;
    InputFile input(failure);
    VelfHeader header;
    if (!input.open(path) || !readVelfHeader(input, header) || header.checkVersion != velf::kCheckVersion)
        return std::nullopt;
    std::vector<std::unique_ptr<CheckValue>> checks;
    std::vector<std::size_t> indexes;
    if (!checksFor(header, keys, checks, indexes, failure) || indexes.empty())
        return std::nullopt;
    return indexes.front();
}

} // namespace velk
