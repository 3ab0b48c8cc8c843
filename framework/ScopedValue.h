#pragma once
// The two scope guards of the tree: a variable holding a value for a scope, and
// a counter raised for a scope; each undone on every way out.
//
//   const ScopedValue handling(m_handling, true);   // put back as it was
//   if (handling.Saved()) return;                   // already inside
//   const ScopedCount depth(m_depth);               // one level deeper
#include <utility>

template <class T>
class ScopedValue {
public:
    ScopedValue(T& variable, T value) : m_variable(variable), m_saved(std::exchange(variable, std::move(value))) {}
    ~ScopedValue() { m_variable = std::move(m_saved); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    // What the variable held before the scope.
    const T& Saved() const { return m_saved; }

private:
    T& m_variable;
    T m_saved;
};

template <class T>
class ScopedCount {
public:
    explicit ScopedCount(T& counter) : m_counter(counter) { ++m_counter; }
    ~ScopedCount() { --m_counter; }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

private:
    T& m_counter;
};
