#pragma once

#include "SecurePages.h"

#include <new>
#include <type_traits>

namespace velk {

/// One object of key material in secure pages (SecurePages.h), value-initialized,
/// wiped when the holder goes. For plain records that live on the stack or inside
/// objects the process does not place itself (windows, globals).
template <typename T>
class SecureObject {
    static_assert(std::is_trivially_destructible_v<T>, "only plain records are wiped as bytes");

public:
    SecureObject() : m_object(new (allocateSecure(sizeof(T))) T{}) {}
    ~SecureObject() { releaseSecure(m_object, sizeof(T)); }
    SecureObject(const SecureObject&) = delete;
    SecureObject& operator=(const SecureObject&) = delete;

    T& operator*() const noexcept { return *m_object; }
    T* operator->() const noexcept { return m_object; }
    T* get() const noexcept { return m_object; }

private:
    T* m_object;
};

} // namespace velk
