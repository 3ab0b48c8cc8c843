#pragma once
// The root object of the ImgPaneCtrl server: its class factory. Its metadata
// (ImgPaneCtrl.json) is the server's type library, which hosts read before
// they load the server.
#include <QObject>

#include "framework/qt/OleControl.h"

class ImgPaneFactory : public QObject, public IOleClassFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "orvane.IOleClassFactory/1.0" FILE "ImgPaneCtrl.json")
    Q_INTERFACES(IOleClassFactory)

public:
    // A new ImgPaneCtrl for its class identifier; null for any other class.
    QWidget* CreateInstance(const QString& clsid, QWidget* parent) override;
};
