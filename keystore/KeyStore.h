#pragma once

#include "KeyRecord.h"
#include "platform/secure/SecureZero.h"
#include "platform/secure/ZeroingAllocator.h"

#include <algorithm>
#include <vector>

namespace velk {

/// The keys of one keys file in file order. Its memory is wiped before release,
/// also when the vector grows; call FreeKeyStore to empty it and eraseKey to take
/// one record out.
using KeyStore = std::vector<KeyRecord, ZeroingAllocator<KeyRecord>>;

/// Removes the record at `at`, keeping the order of the others, and leaves no copy
/// of its key material in the store: the record is wiped, the records after it move
/// up one place by plain copies (no temporary holds a key), and the slot left at
/// the end is wiped while it still belongs to the store. `at` must be a valid
/// iterator of `store`, not its end.
template <typename Allocator>
void eraseKey(std::vector<KeyRecord, Allocator>& store,
              typename std::vector<KeyRecord, Allocator>::iterator at)
{
    secureZeroObject(*at);
    std::copy(at + 1, store.end(), at);
    secureZeroObject(store.back());
    store.pop_back();
}

} // namespace velk
