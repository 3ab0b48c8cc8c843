#pragma once
// Integers of section "Settings" of the running application's profile.

// The default without an application; a write then does nothing.
int GetSettingsInt(const char* key, int defaultValue);
void WriteSettingsInt(const char* key, int value);
