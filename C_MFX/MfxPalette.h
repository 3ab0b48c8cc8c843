#include "C_MFX/palette/MfxPalette.h"
