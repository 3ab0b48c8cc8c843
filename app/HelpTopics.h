#pragma once
// Help > Help Topics and F1: the user guide, HTML pages in the folder "guide"
// beside the program, opened at its contents page by the desktop's browser.
#include <QUrl>

#include <functional>

// The guide's contents page, relative to the program's folder.
inline constexpr const char* kGuideContentsPage = "guide/index.html";

// Hands a URL to the desktop (QDesktopServices::openUrl); false when nothing
// took it.
using UrlOpener = std::function<bool(const QUrl&)>;
bool OpenUrl(const QUrl& url);
// Puts an opener in place of the desktop's (a test's recorder); returns the one
// it replaced. An empty opener brings the desktop's back.
UrlOpener SetUrlOpener(UrlOpener opener);
