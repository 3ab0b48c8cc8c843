#pragma once
// A CString holds bytes, and two kinds of bytes meet Qt's text. File names and
// paths are the file system's bytes, in the local 8-bit encoding (UTF-8 here),
// as are the system's own texts about them (an error's reason): ToQPath and
// FromQPath. Everything else is one character a byte (Latin-1): the
// device's bytes (scan data, replies, commands), shown as they always were, and
// the program's own texts, which are ASCII: ToQString and FromQString. Each call
// site picks the pair for what its text is; the pair that does not fit turns
// "jürgen.bmp" into another name.
#include <QFile>
#include <QString>
#include <QStringDecoder>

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

inline QString ToQPath(const CString& path)
{
    return QFile::decodeName(QByteArray(static_cast<const char*>(path), path.GetLength()));
}

inline CString FromQPath(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return CString(bytes.constData(), static_cast<int>(bytes.size()));
}

// A message for the user: the program's text with a file name in it, now and
// then the device's bytes. Text that reads whole in the file system's encoding
// is shown in it, any other as the device's bytes, so neither comes out garbled.
inline QString ToQMessage(const CString& text)
{
    const QByteArray bytes(static_cast<const char*>(text), text.GetLength());
    QStringDecoder local(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    const QString decoded = local.decode(bytes);
    return local.hasError() ? QString::fromLatin1(bytes) : decoded;
}
