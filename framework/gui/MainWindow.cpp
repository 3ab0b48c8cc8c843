#include "framework/gui/MainWindow.h"

#include <QObject>
#include <QPointer>

namespace {

// The guard follows the window's QObject, so both views go null together when
// it is destroyed.
struct MainWindowRef {
    QPointer<QObject> object;
    QWidget* widget = nullptr;
};

MainWindowRef& Ref()
{
    static MainWindowRef ref;
    return ref;
}

}  // namespace

QWidget* AfxGetMainWnd() { return Ref().object ? Ref().widget : nullptr; }

QObject* MainWindowObject() { return Ref().object.data(); }

void SetMainWindow(QObject* object, QWidget* widget)
{
    Ref().object = object;
    Ref().widget = object ? widget : nullptr;
}
