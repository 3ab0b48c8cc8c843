// File > Print and Print Preview of the image view: one page, the picture at
// its on-screen size, on the application's printer as Print Setup left it.
#include "imageview/ImgViewPrint.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

#include "framework/qt/CmdUI.h"
#include "framework/qt/MessageBox.h"
#include "framework/qt/WinApp.h"
#include "imageview/ImgView.h"
#include "imaging/Dib.h"

namespace {

PrintDialogHandler& PrintHandler()
{
    static PrintDialogHandler handler;
    return handler;
}

PrintPreviewHandler& PreviewHandler()
{
    static PrintPreviewHandler handler;
    return handler;
}

// a x b / c, rounded to the nearest integer.
int MulDiv(int a, int b, int c)
{
    if (c == 0) return 0;
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>((product + (product >= 0 ? c / 2 : -c / 2)) / c);
}

// The application's printer, with what Print Setup chose; a local one without an application.
QPrinter& Printer(std::unique_ptr<QPrinter>& local)
{
    if (CWinApp* app = AfxGetApp()) return app->GetPrinter();
    local = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *local;
}

}  // namespace

PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler)
{
    PrintDialogHandler previous = std::move(PrintHandler());
    PrintHandler() = std::move(handler);
    return previous;
}

PrintPreviewHandler SetPrintPreviewHandler(PrintPreviewHandler handler)
{
    PrintPreviewHandler previous = std::move(PreviewHandler());
    PreviewHandler() = std::move(handler);
    return previous;
}

void CImgView::PrintPage(QPrinter* printer)
{
    CDib* dib = GetImage();
    if (!dib || !printer) return;
    QPainter painter;
    if (!painter.begin(printer)) return;
    // Printed symbols are scanned: no lossy coding of the picture (a PDF would hold it as a JPEG).
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // The picture as large on paper as it is on the screen.
    const CSize zoomed = GetZoomedSize();
    CRect at(0, 0, MulDiv(zoomed.cx, printer->logicalDpiX(), logicalDpiX()),
             MulDiv(zoomed.cy, printer->logicalDpiY(), logicalDpiY()));
    const CRect first = at;
    if (!dib->Draw(&painter, &at, m_dZoom, FALSE, FALSE)) {
        at = first;
        dib->Draw(&painter, &at, m_dZoom, TRUE, FALSE);
    }
    painter.end();
}

void CImgView::OnFilePrint()
{
    if (!GetImage()) return;
    std::unique_ptr<QPrinter> local;
    QPrinter& printer = Printer(local);
    // One page: the dialog offers no page numbers.
    int answer;
    if (PrintHandler()) {
        answer = PrintHandler()(printer);
    } else {
        QPrintDialog dialog(&printer, this);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        answer = dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    }
    if (answer == IDOK) PrintPage(&printer);
}

void CImgView::OnFilePrintPreview()
{
    if (!GetImage()) return;
    std::unique_ptr<QPrinter> local;
    QPrintPreviewDialog preview(&Printer(local), this);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [this](QPrinter* target) { PrintPage(target); });
    if (PreviewHandler())
        PreviewHandler()(preview);
    else
        preview.exec();
}

void CImgView::OnUpdateFilePrint(CCmdUI* ui) { ui->Enable(GetImage() != nullptr); }
