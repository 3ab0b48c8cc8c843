#pragma once
// What the screenshot tests share: time for the X server to draw, and the
// folder (build/artifacts) where the pictures are kept for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

// Lets the server draw for a while.
inline void Settle(int ms = 1000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

inline QString ArtifactPath(const char* name)
{
    const QString folder = QStringLiteral(ORV_BINARY_DIR "/../artifacts");
    EXPECT_TRUE(QDir().mkpath(folder));
    return folder + "/" + name;
}
