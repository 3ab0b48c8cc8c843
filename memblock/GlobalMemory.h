#pragma once
// Memory blocks handed across library boundaries (symbol bitmaps, received images).
// Every side allocates and frees through these functions, so all share the C heap
// and one block layout. A block remembers its size and how often it is locked;
// it never moves, so a lock only counts. The functions are plain and inline: a
// library that hands out a block needs nothing but this header.

#include <cstddef>
#include <cstdlib>
#include <limits>

struct alignas(std::max_align_t) GlobalMemoryBlock {
    std::size_t size;
    unsigned lockCount;
};
using HGLOBAL = GlobalMemoryBlock*;

// A zero-filled block of the given size (0 is allowed), or null when memory is short.
inline HGLOBAL GlobalAlloc(std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() - sizeof(GlobalMemoryBlock)) return nullptr;
    auto* block = static_cast<GlobalMemoryBlock*>(std::calloc(1, sizeof(GlobalMemoryBlock) + bytes));
    if (block) block->size = bytes;
    return block;
}

// The first byte of the block's data; null for a null handle.
inline void* GlobalLock(HGLOBAL block)
{
    if (!block) return nullptr;
    ++block->lockCount;
    return reinterpret_cast<unsigned char*>(block) + sizeof(GlobalMemoryBlock);
}

// True while the block is still locked after this unlock.
inline bool GlobalUnlock(HGLOBAL block)
{
    if (!block || block->lockCount == 0) return false;
    return --block->lockCount != 0;
}

inline std::size_t GlobalSize(HGLOBAL block) { return block ? block->size : 0; }

// Frees the block, locked or not; returns null.
inline HGLOBAL GlobalFree(HGLOBAL block)
{
    std::free(block);
    return nullptr;
}

// A block's owner: frees it, locked or not, on every way out unless released.
class GlobalBlock {
public:
    explicit GlobalBlock(HGLOBAL block) : m_block(block) {}
    ~GlobalBlock() { GlobalFree(m_block); }
    GlobalBlock(const GlobalBlock&) = delete;
    GlobalBlock& operator=(const GlobalBlock&) = delete;
    HGLOBAL get() const { return m_block; }
    HGLOBAL Release()
    {
        HGLOBAL block = m_block;
        m_block = nullptr;
        return block;
    }

private:
    HGLOBAL m_block;
};
