#pragma once
// The JPEG viewers that exist: the deletions they asked for are done first, so a
// viewer that closed is gone from the list.
#include <QApplication>

#include <vector>

#include "imageview/JpegViewerDlg.h"

inline std::vector<CJpegViewerDlg*> JpegViewers()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<CJpegViewerDlg*> viewers;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* viewer = dynamic_cast<CJpegViewerDlg*>(window)) viewers.push_back(viewer);
    return viewers;
}
