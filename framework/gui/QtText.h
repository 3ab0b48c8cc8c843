#pragma once
// The program's 8-bit text is Latin-1 on screen.
#include <QString>

#include "framework/CString.h"

inline QString ToQString(const CString& text)
{
    return QString::fromLatin1(static_cast<const char*>(text), text.GetLength());
}

inline CString FromQString(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return CString(bytes.constData(), static_cast<int>(bytes.size()));
}
