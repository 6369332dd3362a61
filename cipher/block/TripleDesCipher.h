#pragma once

#include "cipher/block/BitslicedDes.h"
#include "cipher/block/BlockCipher.h"
#include "cipher/block/DesLookupTables.h"
#include "cipher/block/SBoxTable.h"

#include <memory>
#include <optional>

namespace velk {

/// Triple DES (EDE) under K1 = keyBytes 0-7, K2 = 8-15, K3 = 16-23: encryption is
/// E_K3(D_K2(E_K1(x))), decryption D_K1(E_K2(D_K3(x))). VELK's S-boxes unless
/// another table is given. Paths as for DesCipher: whole batches bitsliced, the
/// rest table-driven.
class TripleDesCipher final : public BlockCipher {
public:
    explicit TripleDesCipher(const std::uint8_t keyBytes[24], const SBoxTable& sboxes = velkSBoxes());
    ~TripleDesCipher() override;
    TripleDesCipher(const TripleDesCipher&) = delete;
    TripleDesCipher& operator=(const TripleDesCipher&) = delete;

    void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override;
    void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override;
    void clear() override;

private:
    void run(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decrypt) const;

    std::shared_ptr<const DesLookupTables> m_tables;
    TableRoundKeys m_keys[3];
    std::optional<SBoxCircuitSet> m_circuits;
    BitslicedRoundKeys m_slicedKeys[3];
};

} // namespace velk
