#pragma once
// Growable array of CString. An index outside the array is a programming error
// and throws std::out_of_range; SetAtGrow and InsertAt grow the array instead.

#include "framework/CString.h"

#include <stdexcept>
#include <vector>

class CStringArray {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }

    // New elements are empty strings; a negative size empties the array.
    void SetSize(int size) { m_items.resize(size > 0 ? static_cast<size_t>(size) : 0); }
    void RemoveAll() { m_items.clear(); }

    const CString& GetAt(int index) const { return m_items.at(Index(index)); }
    CString& ElementAt(int index) { return m_items.at(Index(index)); }
    void SetAt(int index, const CString& text) { m_items.at(Index(index)) = text; }
    const CString& operator[](int index) const { return GetAt(index); }
    CString& operator[](int index) { return ElementAt(index); }

    void SetAtGrow(int index, const CString& text)
    {
        if (index >= GetSize()) SetSize(index + 1);
        SetAt(index, text);
    }

    // Each returns the index of the (first) added element.
    int Add(const CString& text)
    {
        m_items.push_back(text);
        return GetUpperBound();
    }
    int Append(const CStringArray& other)
    {
        const int first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CStringArray& other) { m_items = other.m_items; }

    void InsertAt(int index, const CString& text, int count = 1)
    {
        if (count <= 0) return;
        if (index > GetSize()) SetSize(index);
        m_items.insert(m_items.begin() + Index(index), static_cast<size_t>(count), text);
    }
    void RemoveAt(int index, int count = 1)
    {
        if (count <= 0) return;
        if (index < 0 || count > GetSize() - index) throw std::out_of_range("CStringArray::RemoveAt");
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }

private:
    static size_t Index(int index)
    {
        if (index < 0) throw std::out_of_range("CStringArray index");
        return static_cast<size_t>(index);
    }

    std::vector<CString> m_items;
};
