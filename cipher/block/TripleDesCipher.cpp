/*
 * Runs blocks through three DES stages whose round keys are all prepared at construction. Both
 * directions go through run, which offers the blocks to the bitsliced kernel when circuits exist
 * for the S-boxes and finishes the remainder with lookup tables. Both paths must therefore use the
 * same key order and stage directions.
 */
#include "cipher/block/TripleDesCipher.h"

#include "platform/secure/SecureZero.h"

namespace velk {

TripleDesCipher::TripleDesCipher(const std::uint8_t keyBytes[24], const SBoxTable& sboxes)
    : m_tables(DesLookupTables::forSBoxes(sboxes))
    , m_circuits(circuitSetFor(sboxes))
{
    // As in DesCipher: named locals, wiped after the copy, so that no unnamed copy of
    // the round keys stays on the stack.
    for (int i = 0; i < 3; ++i) {
        DesSubkeys subkeys = computeDesSubkeys(keyBytes + 8 * i);
        TableRoundKeys tableKeys = packTableRoundKeys(subkeys);
        m_keys[i] = tableKeys;
        secureZeroObject(tableKeys);
        // Without circuits m_slicedKeys is never filled; run and clear test the same optional
        // before they touch it.
        if (m_circuits) {
            BitslicedRoundKeys slicedKeys = makeBitslicedRoundKeys(subkeys, *m_circuits);
            m_slicedKeys[i] = slicedKeys;
            secureZeroObject(slicedKeys);
        }
        secureZeroObject(subkeys);
    }
}

TripleDesCipher::~TripleDesCipher()
{
    clear();
}

void TripleDesCipher::clear()
{
    secureZero(m_keys, sizeof m_keys);
    if (m_circuits)
        for (BitslicedRoundKeys& keys : m_slicedKeys)
            wipeBitslicedRoundKeys(keys, *m_circuits);
}

void TripleDesCipher::encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const
{
    run(in, out, blocks, false);
}

void TripleDesCipher::decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const
{
    run(in, out, blocks, true);
}

// IP^-1 of one stage and IP of the next cancel, so the three stages run back to
// back on the halves (see runStage in BitslicedDesKernel.h).
void TripleDesCipher::run(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decrypt) const
{
    if (m_circuits) {
        BitslicedJob job;
        // Decryption undoes the last stage first, so K1 and K3 trade places while K2 stays in the
        // middle.
        job.keys[0] = &m_slicedKeys[decrypt ? 2 : 0];
        job.keys[1] = &m_slicedKeys[1];
        job.keys[2] = &m_slicedKeys[decrypt ? 0 : 2];
        job.decrypt[0] = decrypt;
        // The middle stage runs opposite to the outer two. With K1 equal to K2 the first two
        // stages cancel on encryption, leaving single DES under K3.
        job.decrypt[1] = !decrypt;
        job.decrypt[2] = decrypt;
        job.stages = 3;
        job.circuits = *m_circuits;
        std::size_t done = runBitsliced(job, in, out, blocks);
        in += 8 * done;
        out += 8 * done;
        blocks -= done;
    }
    // Takes the blocks the kernel did not report as done, or all of them without circuits; in and
    // out have already moved past the finished ones.
    const DesLookupTables& t = *m_tables;
    const TableRoundKeys& first = decrypt ? m_keys[2] : m_keys[0];
    const TableRoundKeys& last = decrypt ? m_keys[0] : m_keys[2];
    for (std::size_t i = 0; i < blocks; ++i, in += 8, out += 8) {
        std::uint64_t v = t.initialPermutation(loadBlock(in));
        auto l = static_cast<std::uint32_t>(v >> 32);
        auto r = static_cast<std::uint32_t>(v);
        t.runRounds(l, r, first, decrypt);
        t.runRounds(l, r, m_keys[1], !decrypt);
        t.runRounds(l, r, last, decrypt);
        // runRounds has already swapped the halves, so l goes on top without another exchange.
        storeBlock(t.finalPermutation((std::uint64_t{l} << 32) | r), out);
    }
}

} // namespace velk
