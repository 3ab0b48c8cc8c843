#pragma once
// File > Print Setup: the page setup dialog on the application's one printer
// (CWinApp::GetPrinter), which a test can answer in place of the user: the
// handler sets the printer up as the dialog would and says IDOK or IDCANCEL.
#include <functional>

class QPrinter;

using PageSetupHandler = std::function<int(QPrinter& printer)>;
// Returns the handler it replaced; an empty one brings the dialog back.
PageSetupHandler SetPageSetupHandler(PageSetupHandler handler);
