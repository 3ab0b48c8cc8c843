#include "framework/gui/QtText.h"
