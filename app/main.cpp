// orv32: the workbench. The application object is made right after the Qt
// application, before anything else can run, and starts up in Run; a signal
// that ends the session ends it as File > Exit does.
#include <QApplication>

#include "app/CaptureApp.h"
#include "app/ExitSignals.h"
#include "app/SingleInstance.h"
#include "app/StartOptions.h"
#include "device/ui/DeviceWindows.h"
#include "services/qt/QtShellServices.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> status = AnswerInformationOptions(argc, argv)) return *status;
    const std::unique_ptr<QApplication> application = OpenDisplay(argc, argv);
    if (!application) return 1;
    // From before the hand-over socket is made: a session's end must not leave it.
    CExitSignals exitSignals;
    // A file for the program already running goes to it; this one ends here.
    if (HandFileToRunningProgram(QCoreApplication::arguments())) return 0;
    InstallQtShellServices();
    InstallDeviceWindows();
    CCaptureApp app;
    exitSignals.SetReceiver([&app](int) { app.EndOnSignal(); });
    return app.Run();
}
