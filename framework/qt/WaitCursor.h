#include "framework/gui/WaitCursor.h"
