// The server's self-registration: the class, its type library, its interfaces
// and its control keys, written into the class store and taken out again. The
// installer (or orv-regsvr) loads the server and calls these.
#include <QFileInfo>
#include <QSettings>

#include <dlfcn.h>

#include "framework/qt/OleControl.h"
#include "imgpane/ImgPaneCtrlIds.h"

namespace {

// The absolute path of this server file, or empty.
QString ServerPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ServerPath), &info) || !info.dli_fname) return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

QString Text(const char* text) { return QString::fromLatin1(text); }

struct Interface {
    const char* iid;
    const char* name;
};
constexpr Interface kInterfaces[] = {{kImgPaneDispatchIid, "_ImgPaneCtrl"}, {kImgPaneEventsIid, "__ImgPaneCtrl"}};

// The groups this server owns in the store: what unregistering removes.
QStringList OwnGroups()
{
    return {ole::ClassKey(Text(kImgPaneClassId)), Text(kImgPaneProgId),
            QStringLiteral("TypeLib/%1/%2").arg(Text(kImgPaneLibId), Text(kImgPaneLibVersion)),
            QStringLiteral("Interface/") + Text(kInterfaces[0].iid),
            QStringLiteral("Interface/") + Text(kInterfaces[1].iid)};
}

HRESULT Written(QSettings& store)
{
    store.sync();
    return store.status() == QSettings::NoError ? S_OK : SELFREG_E_CLASS;
}

}  // namespace

extern "C" Q_DECL_EXPORT HRESULT DllRegisterServer()
{
    const QString path = ServerPath();
    if (path.isEmpty()) return SELFREG_E_CLASS;
    QSettings store(ole::ClassStoreFile(), QSettings::IniFormat);
    const QString clsid = Text(kImgPaneClassId);
    // The class.
    // Values are copied off this file's data: the settings cache outlives an unloaded server.
    store.setValue(ole::ClassKey(clsid, "Default"), Text("ImgPaneCtrl Control"));
    store.setValue(ole::ClassKey(clsid, ole::kInprocServer), path);
    store.setValue(ole::ClassKey(clsid, "ProgID"), Text(kImgPaneProgId));
    store.setValue(ole::ClassKey(clsid, "TypeLib"), Text(kImgPaneLibId));
    store.setValue(ole::ClassKey(clsid, "Version"), Text(kImgPaneClassVersion));
    store.setValue(ole::ClassKey(clsid, "Control"), QString());
    store.setValue(Text(kImgPaneProgId) + QStringLiteral("/CLSID"), clsid);
    // The type library: it is the server's own metadata.
    const QString library = QStringLiteral("TypeLib/%1/%2/").arg(Text(kImgPaneLibId), Text(kImgPaneLibVersion));
    store.setValue(library + QStringLiteral("Default"), Text(kImgPaneLibName));
    store.setValue(library + QStringLiteral("0/Path"), path);
    store.setValue(library + QStringLiteral("FLAGS"), 2);  // a control library
    // The two interfaces.
    for (const Interface& face : kInterfaces) {
        const QString key = QStringLiteral("Interface/") + Text(face.iid) + QLatin1Char('/');
        store.setValue(key + QStringLiteral("Default"), Text(face.name));
        store.setValue(key + QStringLiteral("TypeLib"), Text(kImgPaneLibId));
    }
    return Written(store);
}

extern "C" Q_DECL_EXPORT HRESULT DllUnregisterServer()
{
    QSettings store(ole::ClassStoreFile(), QSettings::IniFormat);
    for (const QString& group : OwnGroups())
        store.remove(group);
    // The library's key goes when no other version is left under it.
    const QString library = QStringLiteral("TypeLib/") + Text(kImgPaneLibId);
    store.beginGroup(library);
    const bool empty = store.childGroups().isEmpty() && store.childKeys().isEmpty();
    store.endGroup();
    if (empty) store.remove(library);
    return Written(store);
}
