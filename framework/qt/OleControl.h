#pragma once
// The contract between a control server and the program that hosts its
// controls. A server is a Qt plugin loaded into the program: its root object is
// the class factory, each control it makes is a widget with an automation
// interface, and its register and unregister functions record in the class
// store which file serves which class identifier.
//
// Header-only and Qt Core only, so that a server includes it without linking
// anything of the program.
#include <QStandardPaths>
#include <QString>
#include <QVariant>
#include <QtPlugin>

#include <cstdint>

class QWidget;

using HRESULT = int32_t;
using DISPID = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
// The member failed; the dispatch error says why.
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT SELFREG_E_CLASS = static_cast<HRESULT>(0x80040201);

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

// How a member is called.
inline constexpr uint16_t DISPATCH_METHOD = 0x1;

// What a failed member reports: its own code, where it comes from, and a text for people.
struct CDispatchError {
    HRESULT scode = S_OK;
    QString source;
    QString description;
};

// The automation side of a control.
class IOleDispatch {
public:
    virtual ~IOleDispatch() = default;
    // Calls member id with the arguments in order, the first one first; an
    // argument passed by reference may come back changed. On DISP_E_EXCEPTION
    // the error (when given) says what failed. result may be null.
    virtual HRESULT Invoke(DISPID id, uint16_t flags, QVariantList& args, QVariant* result, CDispatchError* error) = 0;
};

// The root object of a control server.
class IOleClassFactory {
public:
    virtual ~IOleClassFactory() = default;
    // A new control of the class (its identifier in braces, any case), a child
    // of parent; null when this server has no such class.
    virtual QWidget* CreateInstance(const QString& clsid, QWidget* parent) = 0;
};

#define ORV_IID_OLE_DISPATCH "orvane.IOleDispatch/1.0"
#define ORV_IID_OLE_CLASS_FACTORY "orvane.IOleClassFactory/1.0"
Q_DECLARE_INTERFACE(IOleDispatch, ORV_IID_OLE_DISPATCH)
Q_DECLARE_INTERFACE(IOleClassFactory, ORV_IID_OLE_CLASS_FACTORY)

// The class store: an INI file (QSettings) in the program's folder under the
// user's configuration folder, "<config>/orvane/classes.ini", keyed as the
// system's class registrations are. The program and the tools that register a
// server name the same folder.
namespace ole {

inline QString ClassStoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/orvane/classes.ini");
}

// Where the class store was before it had the program's folder.
inline QString EarlierClassStoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Classes.ini");
}

// "CLSID/<clsid>/<value>": "InprocServer32" holds the absolute path of the
// server file; "ProgID", "TypeLib", "Version" and "Control" describe the class.
inline QString ClassKey(const QString& clsid, const char* value = nullptr)
{
    QString key = QStringLiteral("CLSID/") + clsid.toUpper();
    if (value) key += QLatin1Char('/') + QLatin1String(value);
    return key;
}

inline constexpr char kInprocServer[] = "InprocServer32";

}  // namespace ole
