#include "framework/gui/Clipboard.h"
