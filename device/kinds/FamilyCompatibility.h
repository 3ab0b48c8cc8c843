#pragma once
// Which firmware files and answering devices the imagers and the mask loader
// take as their own: the maker's product data behind the image kinds' and the
// mask loader's compatibility rules, kept together here.
//
// Image kinds: a device whose base number has revision bands accepts another
// identity of the same base number only when both revisions fall in one band
// (both below the band's threshold, or both at or above it; for a bridged
// number also a file revision in the bridge range with a device below the
// threshold, the releases that carry a device across). Any other device
// accepts the same base number. Every image device also accepts the image
// family's common number and any base number that starts with the family's
// two-letter prefix.
//
// Mask loader: each revision of the listed range takes its own mask number;
// every other revision takes the listed set.
#include "framework/CString.h"
#include "framework/Types.h"

struct ImageRevisionBand {
    const char* baseNumber;
    int threshold;
    // A range of file revisions a device below the threshold also takes;
    // empty when bridgeFirst > bridgeLast.
    int bridgeFirst;
    int bridgeLast;
};

struct ImageFamilyTable {
    const ImageRevisionBand* bands;
    int bandCount;
    const char* commonNumber;  // taken by every image device
    const char* prefix;        // two letters, upper case
};

struct MaskLoaderTable {
    int firstRevision;              // the revisions with their own number ...
    const char* const* ownNumbers;  // ... one each, from firstRevision on
    int ownCount;
    const char* const* otherNumbers;  // what every other revision takes
    int otherCount;
};

const ImageFamilyTable& ImageFamily();
const MaskLoaderTable& MaskLoaderMasks();

// The image kinds' rule: own is the connected device, other a file or the
// device now answering.
BOOL ImageFamilyAccepts(const ImageFamilyTable& table, const CString& ownBase, int ownRevision,
                        const CString& otherBase, int otherRevision);
// Whether a loader of that revision takes a file of that base number.
BOOL MaskLoaderAccepts(const MaskLoaderTable& table, int loaderRevision, const CString& otherBase);
