#pragma once
// The print and print-preview dialogs of the image view, which a test can
// answer in place of the user: the print handler sets the printer up as the
// dialog would and says IDOK or IDCANCEL; the preview handler gets the preview
// window instead of its modal run.
#include <functional>

class QPrinter;
class QPrintPreviewDialog;

using PrintDialogHandler = std::function<int(QPrinter& printer)>;
using PrintPreviewHandler = std::function<void(QPrintPreviewDialog& preview)>;

// Each returns the handler it replaced; an empty one brings the dialog back.
PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler);
PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler);
