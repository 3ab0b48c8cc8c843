/*
 * Makes controls from plugin files found through the class store. CreateOleControl checks the
 * identifier, looks up the server's path, reads the plugin's metadata and only then loads its code
 * to ask the factory for a widget. Loaders are shared by path across calls, and each failure
 * passes through Fail, which keeps the reason for LastControlError. InvokeHelper then reaches a
 * control's members through its dispatch interface.
 */
#include "framework/qt/ControlContainer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QSettings>
#include <QWidget>

#include <map>
#include <memory>

namespace {

QString g_lastError;

// The servers loaded so far, by file; they stay loaded for the program's life.
std::map<QString, std::unique_ptr<QPluginLoader>>& Servers()
{
    static std::map<QString, std::unique_ptr<QPluginLoader>> servers;
    return servers;
}

// Whether the server's metadata names it a class factory and lists the class
// among its type library's classes; read without running the server's code.
bool ServesClass(const QPluginLoader& server, const QString& clsid)
{
    const QJsonObject meta = server.metaData();
    if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(ORV_IID_OLE_CLASS_FACTORY)) return false;
    // A missing or mistyped level turns into an empty object or array, so incomplete metadata ends
    // in false without further checks.
    const QJsonArray classes = meta.value(QStringLiteral("MetaData"))
                                   .toObject()
                                   .value(QStringLiteral("TypeLib"))
                                   .toObject()
                                   .value(QStringLiteral("coclasses"))
                                   .toArray();
    for (const auto& entry : classes)
        if (entry.toObject().value(QStringLiteral("uuid")).toString().compare(clsid, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Returns null so that callers can record the reason and leave in one statement.
QWidget* Fail(const QString& reason, QString* error)
{
    g_lastError = reason;
    if (error) *error = reason;
    return nullptr;
}

}  // namespace

bool IsClassIdText(const QString& text)
{
    // Anchored at both ends with the braces required, so CDialog can tell a class identifier from
    // an ordinary window class name.
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return pattern.match(text).hasMatch();
}

QWidget* CreateOleControl(const QString& clsid, QWidget* parent, QString* error)
{
    if (!IsClassIdText(clsid)) return Fail(QStringLiteral("%1 is no class identifier").arg(clsid), error);
    const QSettings store(ole::ClassStoreFile(), QSettings::IniFormat);
    const QString path = store.value(ole::ClassKey(clsid, ole::kInprocServer)).toString();
    if (path.isEmpty()) return Fail(QStringLiteral("class %1 is not registered").arg(clsid), error);
    // A relative name would be looked for in places the store does not mean.
    if (!QDir::isAbsolutePath(path))
        return Fail(QStringLiteral("the server of class %1 is no absolute path: %2").arg(clsid, path), error);

    auto& servers = Servers();
    auto found = servers.find(path);
    // The loader is stored before the checks, so later requests for the same path, also after a
    // failure, reuse it instead of making a second one.
    if (found == servers.end()) found = servers.emplace(path, std::make_unique<QPluginLoader>(path)).first;
    QPluginLoader& server = *found->second;
    if (!ServesClass(server, clsid)) {
        // Empty metadata means the file is missing or no Qt plugin; otherwise it is a plugin that
        // does not list this class.
        const QString reason = server.metaData().isEmpty()
                                   ? QStringLiteral("%1 is no control server: %2").arg(path, server.errorString())
                                   : QStringLiteral("%1 does not serve class %2").arg(path, clsid);
        return Fail(reason, error);
    }
    // instance loads the library on first use, so the server's code starts to run here, after the
    // metadata has matched. The cast gives null both for a failed load and for an object without
    // the factory interface.
    auto* factory = qobject_cast<IOleClassFactory*>(server.instance());
    if (!factory) return Fail(QStringLiteral("%1 does not load: %2").arg(path, server.errorString()), error);
    QWidget* control = factory->CreateInstance(clsid, parent);
    if (!control) return Fail(QStringLiteral("%1 does not make class %2").arg(path, clsid), error);
    g_lastError.clear();
    return control;
}

QString LastControlError() { return g_lastError; }

IOleDispatch* OleDispatchOf(QWidget* control) { return qobject_cast<IOleDispatch*>(control); }

HRESULT InvokeHelper(QWidget* control, DISPID id, uint16_t flags, QVariantList& args, QVariant* result,
                     CDispatchError* error)
{
    // A null control ends in E_FAIL too, since the cast passes null through. In that case result
    // and error are left untouched.
    IOleDispatch* dispatch = OleDispatchOf(control);
    if (!dispatch) return E_FAIL;
    return dispatch->Invoke(id, flags, args, result, error);
}
