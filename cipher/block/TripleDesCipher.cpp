#include "cipher/block/TripleDesCipher.h"

#include "platform/secure/SecureZero.h"

namespace velk {

TripleDesCipher::TripleDesCipher(const std::uint8_t keyBytes[24], const SBoxTable& sboxes)
    : m_tables(DesLookupTables::forSBoxes(sboxes))
{
    for (int i = 0; i < 3; ++i) {
        DesSubkeys subkeys = computeDesSubkeys(keyBytes + 8 * i);
        m_keys[i] = packTableRoundKeys(subkeys);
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
// back on the halves; each stage leaves them exchanged, as the next one expects.
void TripleDesCipher::run(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decrypt) const
{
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
        storeBlock(t.finalPermutation((std::uint64_t{l} << 32) | r), out);
    }
}

} // namespace velk
