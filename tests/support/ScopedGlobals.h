#pragma once

#include "platform/signals/StopSignals.h"

#include <atomic>
#include <utility>

namespace velk::test {

/// Gives a global a value for the length of a scope and restores the old one on
/// the way out, however the scope is left: a failed assertion cannot leak it into
/// the next test.
template <class T>
class ScopedValue {
public:
    ScopedValue(T& target, T value) : m_target(target), m_old(std::exchange(target, std::move(value))) {}
    ~ScopedValue() { m_target = std::move(m_old); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& m_target;
    T m_old;
};

/// The same for a global shared between threads.
template <class T>
class ScopedValue<std::atomic<T>> {
public:
    ScopedValue(std::atomic<T>& target, T value) : m_target(target), m_old(target.exchange(value)) {}
    ~ScopedValue() { m_target = m_old; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    std::atomic<T>& m_target;
    T m_old;
};

template <class T> ScopedValue(std::atomic<T>&, T) -> ScopedValue<std::atomic<T>>;

/// An arrived stop signal forgotten (and its handler back) when it ends.
class ScopedStopRequest {
public:
    ScopedStopRequest() = default;
    ~ScopedStopRequest() { resetStopRequest(); }
    ScopedStopRequest(const ScopedStopRequest&) = delete;
    ScopedStopRequest& operator=(const ScopedStopRequest&) = delete;
};

} // namespace velk::test
