#pragma once
// The application's wait cursor, counted: DoWaitCursor(1) shows it and counts
// up, DoWaitCursor(-1) counts down and restores the normal cursor at 0 (never
// below), DoWaitCursor(0) shows it again when the count is above 0. Without a
// GUI application only the count changes. UI thread only.

void DoWaitCursor(int code);
int GetWaitCursorCount();

// The wait cursor for a scope.
class CWaitCursor {
public:
    CWaitCursor() { DoWaitCursor(1); }
    ~CWaitCursor() { DoWaitCursor(-1); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() { DoWaitCursor(0); }
};
