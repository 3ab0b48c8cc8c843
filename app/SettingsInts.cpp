/*
 * Reads and writes integer settings through the application object, which is looked up afresh at
 * each call.
 */
#include "app/SettingsInts.h"

#include "framework/qt/WinApp.h"

int GetSettingsInt(const char* key, int defaultValue)
{
    const CWinApp* app = AfxGetApp();
    return app ? app->GetProfileInt("Settings", key, defaultValue) : defaultValue;
}

void WriteSettingsInt(const char* key, int value)
{
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt("Settings", key, value);
}
