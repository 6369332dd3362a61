#pragma once

#include "cipher/block/BlockCipher.h"
#include "cipher/block/DesLookupTables.h"
#include "cipher/block/SBoxTable.h"

#include <memory>

namespace velk {

/// Single DES under one 8-byte key. VELK's S-boxes unless another table is given
/// (tests run the published one against published vectors).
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
};

} // namespace velk
