/*
 * Runs a single block through one or three DES stages on the table-driven rounds. The four public
 * functions differ only in the order of the keys and the direction of each stage, which they hand
 * to runStages as parallel arrays. Round keys live on the stack for one stage and are wiped before
 * the next begins.
 */
#include "cipher/block/DesBlockFunctions.h"

#include "cipher/block/DesLookupTables.h"
#include "platform/secure/SecureZero.h"

namespace velk {

namespace {

// One block through up to three stages on the table-driven rounds; a single
// block never fills a bitsliced batch, so nothing else is prepared.
void runStages(const std::uint8_t* input, const std::uint8_t* const* keys, const bool* decrypt,
               int stages, std::uint8_t* output)
{
    const DesLookupTables& t = *DesLookupTables::forSBoxes(velkSBoxes());
    std::uint64_t v = t.initialPermutation(loadBlock(input));
    // The initial permutation is applied once before all stages and the final one once after them.
    // Between stages the two would cancel, since each is the inverse of the other, so the halves
    // pass straight on.
    auto l = static_cast<std::uint32_t>(v >> 32);
    auto r = static_cast<std::uint32_t>(v);
    for (int i = 0; i < stages; ++i) {
        DesSubkeys subkeys = computeDesSubkeys(keys[i]);
        TableRoundKeys roundKeys = packTableRoundKeys(subkeys);
        t.runRounds(l, r, roundKeys, decrypt[i]);
        // Both forms hold key material, so both are wiped inside the loop; three stages would
        // otherwise leave several schedules on the stack.
        secureZeroObject(subkeys);
        secureZeroObject(roundKeys);
    }
    storeBlock(t.finalPermutation((std::uint64_t{l} << 32) | r), output);
}

} // namespace

void DesEncryptBlock(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output)
{
    const bool decrypt[] = {false};
    runStages(input, &key, decrypt, 1, output);
}

void DesDecryptBlock(const std::uint8_t* input, const std::uint8_t* key, std::uint8_t* output)
{
    const bool decrypt[] = {true};
    runStages(input, &key, decrypt, 1, output);
}

void TripleDesEncryptBlock(const std::uint8_t* input, const std::uint8_t* k1, const std::uint8_t* k2,
                           const std::uint8_t* k3, std::uint8_t* output)
{
    const std::uint8_t* keys[] = {k1, k2, k3};
    const bool decrypt[] = {false, true, false};
    runStages(input, keys, decrypt, 3, output);
}

void TripleDesDecryptBlock(const std::uint8_t* input, const std::uint8_t* k1, const std::uint8_t* k2,
                           const std::uint8_t* k3, std::uint8_t* output)
{
    // Decryption undoes the last stage first, so the keys run K3, K2, K1 and each direction is the
    // opposite of the one used to encrypt.
    const std::uint8_t* keys[] = {k3, k2, k1};
    const bool decrypt[] = {true, false, true};
    runStages(input, keys, decrypt, 3, output);
}

} // namespace velk
