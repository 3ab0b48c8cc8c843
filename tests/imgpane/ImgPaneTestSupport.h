#pragma once
// What the tests of the image display control and its hosts share: the class
// store in a temporary configuration folder, the server's own register and
// unregister functions, and pictures made by ImageMagick with a check of what a
// grab shows of them.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/qt/OleControl.h"

inline QString ImgPaneServerPath() { return QStringLiteral(ORV_BINARY_DIR "/libImgPaneCtrl.so"); }

// Calls the server's DllRegisterServer or DllUnregisterServer in this process.
inline HRESULT CallImgPaneServer(const char* entry)
{
    QLibrary server(ImgPaneServerPath());
    auto function = reinterpret_cast<HRESULT (*)()>(server.resolve(entry));
    return function ? function() : E_FAIL;
}

// Runs ImageMagick's convert; its error output, empty when it worked.
inline std::string Convert(const QStringList& arguments)
{
    QProcess convert;
    convert.start(QStringLiteral("convert"), arguments);
    if (!convert.waitForFinished(30000)) return "convert did not finish";
    if (convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0)
        return "convert failed: " + convert.readAllStandardError().toStdString();
    return std::string();
}

// A file of text: what a picture loader must refuse, whatever the name says.
inline bool WriteTextFile(const QString& path, const char* text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == static_cast<qint64>(std::strlen(text));
}

// The quadrant colours of MakeQuadrantJpeg, left to right, top to bottom.
inline const QColor kQuadrants[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// A width x height JPEG in four equal quadrants of kQuadrants, written by
// ImageMagick whatever the name's extension.
inline std::string MakeQuadrantJpeg(const QString& path, int width, int height)
{
    const QString size = QStringLiteral("%1x%2").arg(width / 2).arg(height / 2);
    auto tile = [&](int i) { return QStringLiteral("xc:") + kQuadrants[i].name(); };
    return Convert({"-size", size, tile(0), tile(1), "+append", "(", "-size", size, tile(2), tile(3), "+append", ")",
                    "-append", "-quality", "95", "JPEG:" + path});
}

inline std::string MakeSolidJpeg(const QString& path, const QColor& colour)
{
    return Convert({"-size", "16x16", QStringLiteral("xc:") + colour.name(), "-quality", "95", "JPEG:" + path});
}

// Within JPEG's error of the colour.
inline bool Near(QRgb pixel, const QColor& want, int tolerance = 40)
{
    return std::abs(qRed(pixel) - want.red()) <= tolerance && std::abs(qGreen(pixel) - want.green()) <= tolerance &&
           std::abs(qBlue(pixel) - want.blue()) <= tolerance;
}

inline ::testing::AssertionResult PixelIs(const QImage& shot, QPoint at, const QColor& want)
{
    if (!shot.rect().contains(at))
        return ::testing::AssertionFailure() << "(" << at.x() << "," << at.y() << ") is outside the grab";
    const QRgb pixel = shot.pixel(at);
    if (Near(pixel, want)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << at.x() << "," << at.y() << ") is "
                                         << qPrintable(QColor(pixel).name()) << ", not " << qPrintable(want.name());
}

// Whether the area of the grab shows the quadrant picture stretched over it
// exactly: each quadrant's centre, and the four pixels just inside its corners.
inline ::testing::AssertionResult ShowsQuadrants(const QImage& shot, const QRect& area)
{
    const int w = area.width(), h = area.height();
    const QPoint samples[4][2] = {{{w / 4, h / 4}, {2, 2}},
                                  {{3 * w / 4, h / 4}, {w - 3, 2}},
                                  {{w / 4, 3 * h / 4}, {2, h - 3}},
                                  {{3 * w / 4, 3 * h / 4}, {w - 3, h - 3}}};
    for (int q = 0; q < 4; ++q)
        for (const QPoint& at : samples[q])
            if (auto result = PixelIs(shot, area.topLeft() + at, kQuadrants[q]); !result) return result;
    return ::testing::AssertionSuccess();
}

// The class store of the test in a temporary configuration folder.
class ClassStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("config")).toLocal8Bit());
    }
    void TearDown() override
    {
        if (m_savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }
    QString TempPath(const QString& name) const { return m_root.filePath(name); }

    QTemporaryDir m_root;
    QByteArray m_savedConfig;
};
