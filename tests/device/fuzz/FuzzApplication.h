// The offscreen application that the device object's fuzz entries run in: the
// shell windows installed, the device data and compatibility files loaded, a
// main window, and every modal dialog cancelled as soon as it shows (the user
// who answers Cancel to whatever the device's bytes bring up).
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include "device/data/CompatibilityTable.h"
#include "device/data/DeviceName.h"
#include "framework/qt/MainWindow.h"
#include "services/qt/QtShellServices.h"

namespace device_fuzz {

class CancelDialogs : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isModal())
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }
};

inline void StartApplication()
{
    static bool started = false;
    if (started) return;
    started = true;
    static int argc = 1;
    static char name[] = "device_fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
    InstallQtShellWindows();
    qApp->installEventFilter(new CancelDialogs);
    // Never destroyed: it would go after the application at exit.
    AfxSetMainWnd(new QWidget);
    if (!CDeviceName::LoadDeviceDataFile(ORV_SOURCE_DIR "/data/QZDevFil.dat") ||
        !DeviceCompatibilityTable().Load(ORV_SOURCE_DIR "/data/QZCompat.dat"))
        std::abort();
}

}  // namespace device_fuzz
