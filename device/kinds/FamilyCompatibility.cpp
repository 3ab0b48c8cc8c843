#include "device/kinds/FamilyCompatibility.h"

namespace {

// The area imager's flash map changed at release 20; the matrix imager's at
// 100, and releases 100 to 104 still install on the older map.
constexpr ImageRevisionBand kImageBands[] = {
    {"31205380", 20, 1, 0},
    {"40101150", 100, 100, 104},
};

// The image family's boot code, which every imager runs before its application.
constexpr ImageFamilyTable kImageFamily = {kImageBands, int(sizeof kImageBands / sizeof kImageBands[0]), "40100990",
                                           "IM"};

// Loaders 1 to 3 each take the mask made for them; later ones take the current
// masks.
constexpr const char* kOwnMasks[] = {"40101171", "40101172", "40101173"};
constexpr const char* kOtherMasks[] = {"40101170", "40101175"};
constexpr MaskLoaderTable kMaskLoader = {1, kOwnMasks, int(sizeof kOwnMasks / sizeof kOwnMasks[0]), kOtherMasks,
                                         int(sizeof kOtherMasks / sizeof kOtherMasks[0])};

bool Permitted(const ImageRevisionBand& band, int device, int file)
{
    if ((device < band.threshold) == (file < band.threshold)) return true;
    return device < band.threshold && file >= band.bridgeFirst && file <= band.bridgeLast;
}

}  // namespace

const ImageFamilyTable& ImageFamily() { return kImageFamily; }

const MaskLoaderTable& MaskLoaderMasks() { return kMaskLoader; }

BOOL ImageFamilyAccepts(const ImageFamilyTable& table, const CString& ownBase, int ownRevision,
                        const CString& otherBase, int otherRevision)
{
    CString lead = otherBase.Left(2);
    lead.MakeUpper();
    if (otherBase == table.commonNumber || lead == table.prefix) return TRUE;
    for (int i = 0; i < table.bandCount; ++i) {
        const ImageRevisionBand& band = table.bands[i];
        if (ownBase == band.baseNumber) return Permitted(band, ownRevision, otherRevision) && ownBase == otherBase;
    }
    return ownBase == otherBase;
}

BOOL MaskLoaderAccepts(const MaskLoaderTable& table, int loaderRevision, const CString& otherBase)
{
    const int own = loaderRevision - table.firstRevision;
    if (own >= 0 && own < table.ownCount) return otherBase == table.ownNumbers[own];
    for (int i = 0; i < table.otherCount; ++i)
        if (otherBase == table.otherNumbers[i]) return TRUE;
    return FALSE;
}
