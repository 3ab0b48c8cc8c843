/*
 * Keeps a list of palette colours and can derive one from an image's pixels with an octree.
 * CreateOctreePalette walks the rows, PixelAt decodes each pixel, and InsertColor adds it to the
 * leaf for its leading colour bits. When the leaves outnumber the limit, MergeDeepestNode folds
 * nodes until they fit, so the tree stays small while the image is read. The leaves' averages
 * finally pass through CreatePalette, which fills m_entries.
 */
#include "C_MFX/palette/MfxPalette.h"

#include <array>
#include <cstdlib>
#include <memory>

ORV_IMPLEMENT_RUNTIME_CLASS(CMfxPalette, CObject)

namespace {

constexpr UINT kMaxColorBits = 8;

struct OctreeNode {
    bool isLeaf = false;
    UINT pixelCount = 0;
    // 64-bit: an image of more than 2^24 pixels of one bright colour overflows 32.
    uint64_t redSum = 0;
    uint64_t greenSum = 0;
    uint64_t blueSum = 0;
    // Children are owned here, while the per-level lists hold plain pointers: a node must leave
    // its list before it is freed.
    std::array<std::unique_ptr<OctreeNode>, 8> children;
    OctreeNode* nextReducible = nullptr;  // the next non-leaf of the same level
};

// One quantization: the tree, its leaf count, and per level the list of its
// non-leaf nodes, newest first.
class Octree {
public:
    explicit Octree(UINT colorBits) : m_colorBits(colorBits) {}

    UINT LeafCount() const { return m_leafCount; }

    // Each level picks a child by one bit of each channel, from the top bit down. The walk stops
    // at the first leaf, which may lie above level m_colorBits once a merge has folded that
    // branch.
    void InsertColor(BYTE red, BYTE green, BYTE blue)
    {
        std::unique_ptr<OctreeNode>* slot = &m_root;
        for (UINT level = 0;; ++level) {
            if (!*slot) {
                *slot = std::make_unique<OctreeNode>();
                OctreeNode* made = slot->get();
                if (level == m_colorBits) {
                    made->isLeaf = true;
                    ++m_leafCount;
                } else {
                    made->nextReducible = m_reducible[level];
                    m_reducible[level] = made;
                }
            }
            OctreeNode* node = slot->get();
            if (node->isLeaf) {
                ++node->pixelCount;
                node->redSum += red;
                node->greenSum += green;
                node->blueSum += blue;
                return;
            }
            const int shift = 7 - static_cast<int>(level);
            // The three bits form a number from 0 to 7: for (200, 10, 10) level 0 sees 1, 0, 0 and
            // takes child 4.
            const int index = (((red >> shift) & 1) << 2) | (((green >> shift) & 1) << 1) | ((blue >> shift) & 1);
            slot = &node->children[index];
        }
    }

    // Folds the newest non-leaf of the deepest level that has one into a leaf.
    // False when there is none left (the whole tree is one leaf).
    bool MergeDeepestNode()
    {
        // Starting at the deepest level ensures that the chosen node's children are all leaves, so
        // adding up their sums loses no pixels and frees no node that is still on a list.
        int level = static_cast<int>(m_colorBits) - 1;
        while (level > 0 && !m_reducible[level])
            --level;
        if (level < 0 || !m_reducible[level]) return false;
        OctreeNode* node = m_reducible[level];
        m_reducible[level] = node->nextReducible;
        UINT children = 0;
        for (std::unique_ptr<OctreeNode>& child : node->children) {
            if (!child) continue;
            node->redSum += child->redSum;
            node->greenSum += child->greenSum;
            node->blueSum += child->blueSum;
            node->pixelCount += child->pixelCount;
            child.reset();
            ++children;
        }
        node->isLeaf = true;
        // Five children folded into one leaf lower the count by four; a single child leaves it
        // unchanged, which is why the caller merges in a loop.
        m_leafCount = m_leafCount - children + 1;
        return true;
    }

    // The leaves' average colours in depth-first order.
    void CollectLeafColors(std::vector<PALETTEENTRY>* entries) const { Collect(m_root.get(), entries); }

private:
    static void Collect(const OctreeNode* node, std::vector<PALETTEENTRY>* entries)
    {
        if (!node) return;
        if (node->isLeaf) {
            // Not zero: a new leaf is counted up in the call that makes it, and a merged one takes
            // over its children's counts.
            const uint64_t n = node->pixelCount;
            entries->push_back(
                PALETTEENTRY{BYTE(node->redSum / n), BYTE(node->greenSum / n), BYTE(node->blueSum / n), 0});
            return;
        }
        for (const std::unique_ptr<OctreeNode>& child : node->children)
            Collect(child.get(), entries);
    }

    UINT m_colorBits;
    std::unique_ptr<OctreeNode> m_root;
    UINT m_leafCount = 0;
    std::array<OctreeNode*, kMaxColorBits + 1> m_reducible{};
};

struct Rgb {
    BYTE red, green, blue;
};

Rgb PixelAt(const BYTE* row, int x, int bitCount)
{
    switch (bitCount) {
    case 32: {
        const BYTE* p = row + size_t(x) * 4;  // a little-endian DWORD 0x00RRGGBB
        return {p[2], p[1], p[0]};
    }
    case 24: {
        const BYTE* p = row + size_t(x) * 3;  // blue, green, red
        return {p[2], p[1], p[0]};
    }
    default: {
        const WORD w = WORD(row[size_t(x) * 2] | row[size_t(x) * 2 + 1] << 8);  // 5-5-5
        // Shifting left by 3 leaves the low bits zero, so a full 31 becomes 248, not 255.
        return {BYTE(((w & 0x7C00) >> 10) << 3), BYTE(((w & 0x3E0) >> 5) << 3), BYTE((w & 0x1F) << 3)};
    }
    }
}

}  // namespace

// The pointer refers into m_entries and goes stale when the colours are replaced or dropped.
HPALETTE CMfxPalette::GetHandle() const { return m_entries.empty() ? nullptr : m_entries.data(); }

BOOL CMfxPalette::DeleteObject()
{
    const bool had = !m_entries.empty();
    m_entries.clear();
    return had;
}

UINT CMfxPalette::GetNearestPaletteIndex(COLORREF colour) const
{
    if (m_entries.empty()) return CLR_INVALID;
    UINT best = 0;
    int bestDistance = -1;
    for (UINT i = 0; i < m_entries.size(); ++i) {
        const int dr = int(m_entries[i].peRed) - GetRValue(colour);
        const int dg = int(m_entries[i].peGreen) - GetGValue(colour);
        const int db = int(m_entries[i].peBlue) - GetBValue(colour);
        // At most 3 * 255 * 255 = 195075, well within an int.
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

BOOL CMfxPalette::CreatePalette(std::span<const PALETTEENTRY> entries)
{
    m_entries.assign(entries.begin(), entries.end());
    return !m_entries.empty();
}

UINT CMfxPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries) const
{
    if (start >= m_entries.size()) return 0;
    // start is below the size here, so the subtraction cannot wrap: of 10 entries, start 8 and
    // count 5 copy 2.
    const UINT n = std::min<UINT>(count, static_cast<UINT>(m_entries.size()) - start);
    for (UINT i = 0; i < n; ++i)
        entries[i] = m_entries[start + i];
    return n;
}

BOOL CMfxPalette::CreateOctreePalette(const BITMAPINFOHEADER* header, const void* bits, UINT maxColors, UINT colorBits)
{
    // Fewer than one colour could never be reached by merging.
    if (!header || !bits || colorBits > kMaxColorBits || maxColors < 1) return FALSE;
    const int bitCount = header->biBitCount;
    if (bitCount != 16 && bitCount != 24 && bitCount != 32) return FALSE;

    Octree tree(colorBits);
    const int width = header->biWidth;
    const int64_t height = std::llabs(int64_t(header->biHeight));  // top-down rows count the same
    // Five pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16 bytes a row. A
    // negative width counts as zero.
    const size_t rowBytes = ((size_t(width > 0 ? width : 0) * bitCount + 31) / 32) * 4;
    const BYTE* row = static_cast<const BYTE*>(bits);
    for (int64_t y = 0; y < height; ++y, row += rowBytes) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = PixelAt(row, x, bitCount);
            tree.InsertColor(c.red, c.green, c.blue);
            while (tree.LeafCount() > maxColors)
                if (!tree.MergeDeepestNode()) break;
        }
    }
    if (tree.LeafCount() > maxColors) return FALSE;

    std::vector<PALETTEENTRY> entries;
    entries.reserve(tree.LeafCount());
    tree.CollectLeafColors(&entries);
    // Without pixels the list is empty: CreatePalette returns FALSE and the former colours are
    // gone, whereas the early refusals above leave them in place.
    return CreatePalette(entries);
}
