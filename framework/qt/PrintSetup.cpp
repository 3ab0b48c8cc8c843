// The application's printer settings and File > Print Setup.
#include "framework/qt/PrintSetup.h"

#include <QPageSetupDialog>
#include <QPrinter>

#include "framework/qt/MainWindow.h"
#include "framework/qt/WinApp.h"

namespace {

PageSetupHandler& Handler()
{
    static PageSetupHandler handler;
    return handler;
}

}  // namespace

PageSetupHandler SetPageSetupHandler(PageSetupHandler handler)
{
    PageSetupHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

void CWinApp::PrinterDeleter::operator()(QPrinter* printer) const { delete printer; }

QPrinter& CWinApp::GetPrinter()
{
    if (!m_printer) m_printer.reset(new QPrinter(QPrinter::HighResolution));
    return *m_printer;
}

void CWinApp::OnFilePrintSetup()
{
    QPrinter& printer = GetPrinter();
    if (Handler()) {
        Handler()(printer);
        return;
    }
    // The dialog changes the printer only when the user accepts it.
    QPageSetupDialog dialog(&printer, AfxGetMainWnd());
    dialog.exec();
}
