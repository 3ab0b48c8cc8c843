#include "framework/BuildVersion.h"

#ifndef ORV_VERSION
#error "the build sets ORV_VERSION"
#endif

const char* BuildVersion() { return ORV_VERSION; }
