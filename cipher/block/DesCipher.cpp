/*
 * Encrypts and decrypts runs of blocks under one DES key. The constructor derives the round keys
 * once, in a table form and, when the S-boxes have circuits, also in a bitsliced form. Both
 * directions share run(), which offers the blocks to the bitsliced code first and finishes the
 * remainder with the table-driven rounds. Since either form may process part of the same run, both
 * must come from the same key and S-boxes.
 */
#include "cipher/block/DesCipher.h"

#include "platform/secure/SecureZero.h"

namespace velk {

DesCipher::DesCipher(const std::uint8_t key[8], const SBoxTable& sboxes)
    : m_tables(DesLookupTables::forSBoxes(sboxes))
    , m_circuits(circuitSetFor(sboxes))
{
    // Each round-key form is built in a named local and wiped after the copy: assigned
    // straight from the call, it would leave an unnamed copy of the keys on the stack.
    DesSubkeys subkeys = computeDesSubkeys(key);
    TableRoundKeys tableKeys = packTableRoundKeys(subkeys);
    m_keys = tableKeys;
    secureZeroObject(tableKeys);
    if (m_circuits) {
        BitslicedRoundKeys slicedKeys = makeBitslicedRoundKeys(subkeys, *m_circuits);
        m_slicedKeys = slicedKeys;
        secureZeroObject(slicedKeys);
    }
    secureZeroObject(subkeys);
}

DesCipher::~DesCipher()
{
    clear();
}

void DesCipher::clear()
{
    secureZeroObject(m_keys);
    // The bitsliced keys were filled in only if circuits exist, and their wipe needs the circuit
    // set, so both depend on the same test.
    if (m_circuits)
        wipeBitslicedRoundKeys(m_slicedKeys, *m_circuits);
}

void DesCipher::encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const
{
    run(in, out, blocks, false);
}

void DesCipher::decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const
{
    run(in, out, blocks, true);
}

void DesCipher::run(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decrypt) const
{
    if (m_circuits) {
        BitslicedJob job;
        job.keys[0] = &m_slicedKeys;
        job.decrypt[0] = decrypt;
        job.stages = 1;
        job.circuits = *m_circuits;
        // Returns how many blocks it handled, possibly none. If it reports 128 out of 150, both
        // pointers move on 1024 bytes and 22 blocks are left for the loop below.
        std::size_t done = runBitsliced(job, in, out, blocks);
        in += 8 * done;
        out += 8 * done;
        blocks -= done;
    }
    const DesLookupTables& t = *m_tables;
    // Each block is loaded whole before its result is stored, which lets in and out be the same
    // buffer.
    for (std::size_t i = 0; i < blocks; ++i, in += 8, out += 8) {
        std::uint64_t v = t.initialPermutation(loadBlock(in));
        auto l = static_cast<std::uint32_t>(v >> 32);
        auto r = static_cast<std::uint32_t>(v);
        t.runRounds(l, r, m_keys, decrypt);
        storeBlock(t.finalPermutation((std::uint64_t{l} << 32) | r), out);
    }
}

} // namespace velk
