// orv32: the workbench. The application object is made right after the Qt
// application, before anything else can run, and starts up in Run.
#include <QApplication>

#include "app/CaptureApp.h"
#include "app/QtMessagePump.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    InstallQtMessagePump();
    CCaptureApp app;
    return app.Run();
}
