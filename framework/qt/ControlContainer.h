#pragma once
// The control container: makes a control of a server's class by its class
// identifier (the server file comes from the class store, see OleControl.h)
// and calls its members. A dialog template item whose class is a class
// identifier in braces becomes such a control.
#include <QString>
#include <QVariant>

#include "framework/qt/OleControl.h"

class QWidget;

// A new control of the class, a child of parent; null when the class is not
// registered, its server does not load or does not serve it. The reason goes
// into error and into LastControlError.
QWidget* CreateOleControl(const QString& clsid, QWidget* parent, QString* error = nullptr);
// Why the last CreateOleControl failed; empty after one that succeeded.
QString LastControlError();

// Whether the text is a class identifier in braces.
bool IsClassIdText(const QString& text);

// The control's automation interface, or null when it has none.
IOleDispatch* OleDispatchOf(QWidget* control);

// Calls member id of the control with the arguments (by reference: they may
// come back changed). A control without automation gives E_FAIL.
HRESULT InvokeHelper(QWidget* control, DISPID id, uint16_t flags, QVariantList& args, QVariant* result = nullptr,
                     CDispatchError* error = nullptr);
