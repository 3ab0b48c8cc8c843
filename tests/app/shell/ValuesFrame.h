#pragma once
// A main frame whose rules read the test's values in place of the application's.
#include "app/MainFrame.h"

class ValuesFrame : public CMainFrame {
public:
    MainFrameValues values;

protected:
    MainFrameValues ReadValues() const override { return values; }
};
