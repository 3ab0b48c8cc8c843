#pragma once
// The recent-file items of a File menu, as the framework shows them: in place
// of the first recent-file item (ID_FILE_MRU_FILE1, 57616) one item per entry of the application's list,
// "&1 " and the path (shortened when long); "Recent File", disabled, while the
// list is empty. Picking item n opens entry n (CWinApp::OpenRecentFile).
#include "framework/CString.h"
#include "framework/Types.h"

class CCmdUI;
class CMDIFrameWnd;

inline constexpr UINT kFirstRecentFileCommand = 57616;
inline constexpr UINT kLastRecentFileCommand = 57631;

inline bool IsRecentFileCommand(UINT id) { return id >= kFirstRecentFileCommand && id <= kLastRecentFileCommand; }

// "&<index + 1> <path>": a path longer than 30 characters keeps its file name
// and as many folders before it as fit, behind "/...". A '&' is doubled.
CString RecentFileMenuText(int index, const CString& path);

// The update rule of a recent-file item. In a popup that opens, the first item
// lays out the whole list; elsewhere an item is enabled while its entry exists.
void UpdateRecentFileItem(CMDIFrameWnd& frame, CCmdUI* ui);
