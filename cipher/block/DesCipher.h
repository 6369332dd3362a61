#pragma once

#include "cipher/block/BitslicedDes.h"
#include "cipher/block/BlockCipher.h"
#include "cipher/block/DesLookupTables.h"
#include "cipher/block/SBoxTable.h"

#include <memory>
#include <optional>

namespace velk {

/// Single DES under one 8-byte key. VELK's S-boxes unless another table is given
/// (tests run the published one against published vectors). Whole batches run on
/// the bitsliced path chosen by activeCipherPath(), the rest on the table-driven
/// rounds; a table other than VELK's or the published one has no generated
/// circuits and runs on the table-driven rounds throughout.
class DesCipher final : public BlockCipher {
public:
    explicit DesCipher(const std::uint8_t key[8], const SBoxTable& sboxes = velkSBoxes());
    ~DesCipher() override;
    DesCipher(const DesCipher&) = delete;
    DesCipher& operator=(const DesCipher&) = delete;

    void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override;
    void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) const override;
    void clear() override;

private:
    void run(const std::uint8_t* in, std::uint8_t* out, std::size_t blocks, bool decrypt) const;

    std::shared_ptr<const DesLookupTables> m_tables;
    TableRoundKeys m_keys;
    std::optional<SBoxCircuitSet> m_circuits;
    BitslicedRoundKeys m_slicedKeys;
};

} // namespace velk
