// The splash window and the About box on the offscreen platform: their texts,
// the build text, the layout over the text area, the picture (the vendor's
// file, else the built-in bitmap) and how each form closes.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "app/SplashDlg.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"
#include "imaging/Dib.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/ShellFixture.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

std::string LabelText(const CDialog& dialog, int id)
{
    auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(id));
    return label ? label->text().toStdString() : "<none>";
}

QRect Geometry(const CDialog& dialog, int id)
{
    QWidget* control = dialog.GetDlgItem(id);
    return control ? control->geometry() : QRect();
}

void Click(QWidget* widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

TEST(BuildText, FromTheProjectRevision)
{
    const struct {
        const char* revision;
        const char* text;
    } cases[] = {
        {"$ProjectRevision: Last Checkpoint: 4.5 $", "WIN32 Release Build 45"},
        {"", "WIN32 Release Build"},
        // No '.': the first character and the text less its last two.
        {"abcdef", "WIN32 Release Build aabcd"},
        // Every further '.' goes, but one that starts the rest stays.
        {"v 1.2.3.4 $", "WIN32 Release Build 1234"},
        {"r 7..9 $", "WIN32 Release Build 7.9"},
    };
    for (const auto& c : cases) {
        CString out;
        GetBuildText(out, c.revision);
        EXPECT_EQ(std::string(out), c.text) << c.revision;
    }
}

TEST(SplashLayout, OverTheTextArea)
{
    // The program's area with a title and a build line: g = (215 - 130 - 87) / 3 = 0.
    CSplashDlg::Layout l = CSplashDlg::LayOut(CRect(218, 80, 476, 215), 500, 300, true, true);
    EXPECT_EQ(l.title, CRect(218, 80, 476, 110));
    EXPECT_EQ(l.subtitle, CRect(218, 110, 476, 130));
    EXPECT_EQ(l.line1, CRect(218, 130, 476, 145));
    EXPECT_EQ(l.line2, CRect(218, 145, 476, 160));
    EXPECT_EQ(l.band, CRect(218, 190, 476, 215));
    EXPECT_EQ(l.ok, CRect(322, 194, 372, 216));

    // An empty area: the picture less 10 at the top and 20 at the bottom.
    l = CSplashDlg::LayOut(CRect(5, 5, 5, 90), 300, 200, true, false);
    EXPECT_EQ(l.title, CRect(0, 10, 300, 40));
    EXPECT_EQ(l.band, CRect(0, 155, 300, 180));
    // (180 - 40 - 87) / 3 = 17
    EXPECT_EQ(l.line1, CRect(0, 57, 300, 72));
    EXPECT_EQ(l.line2, CRect(0, 89, 300, 104));

    // Without a title the next line starts at the area's top-left corner; a
    // short area gives a negative spacing, truncated toward zero:
    // (101 - 40 - 87) / 3 = -8.
    l = CSplashDlg::LayOut(CRect(10, 20, 110, 101), 500, 300, false, true);
    EXPECT_EQ(l.subtitle, CRect(10, 20, 110, 40));
    EXPECT_EQ(l.line1, CRect(10, 32, 110, 47));
    EXPECT_EQ(l.line2, CRect(10, 39, 110, 54));
}

class SplashWindows : public ShellFixture {
protected:
    // The application's splash, prepared and shown as start-up does.
    CSplashDlg& ShowStartUpSplash()
    {
        App().ReadAppPaths();
        App().PrepareSplash();
        App().ShowSplash();
        EXPECT_NE(App().Splash(), nullptr);
        return *App().Splash();
    }
};

TEST_F(SplashWindows, TheStartUpSplashShowsTheVersionBuildAndOwner)
{
    CSplashDlg& splash = ShowStartUpSplash();
    ASSERT_TRUE(splash.IsCreated());
    EXPECT_NE(splash.IsShowing(), 0u);
    EXPECT_TRUE(splash.isVisible());
    EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    // The built-in picture, 500 x 300.
    EXPECT_EQ(splash.size(), QSize(500, 300));
    EXPECT_EQ(LabelText(splash, CSplashDlg::IDC_TITLE), "Version 4.2.2");
    EXPECT_EQ(LabelText(splash, CSplashDlg::IDC_SUBTITLE), "WIN32 Release Build 45");
    EXPECT_EQ(LabelText(splash, CSplashDlg::IDC_LINE1), "Orvane is a product of Veltrane Systems");
    EXPECT_EQ(LabelText(splash, CSplashDlg::IDC_LINE2), "");
    EXPECT_EQ(Geometry(splash, CSplashDlg::IDC_TITLE), QRect(218, 80, 258, 30));
    EXPECT_EQ(Geometry(splash, CSplashDlg::IDC_LINE1), QRect(218, 130, 258, 15));
    EXPECT_TRUE(splash.GetDlgItem(CSplashDlg::IDC_TITLE)->font().bold());
    EXPECT_TRUE(splash.GetDlgItem(CSplashDlg::IDC_BAND)->isVisible());
    EXPECT_EQ(Geometry(splash, CSplashDlg::IDC_BAND), QRect(218, 190, 258, 25));
    EXPECT_FALSE(splash.GetDlgItem(IDOK)->isVisible());
    EXPECT_FALSE(splash.GetDlgItem(CSplashDlg::IDC_UNUSED)->isVisible());
    // The band is the connection's status line while the splash is there.
    EXPECT_EQ(splash.Band(), splash.GetDlgItem(CSplashDlg::IDC_BAND));

    // The picture is drawn under the texts: the built-in bitmap's own pixels.
    const QImage drawn = splash.grab().toImage();
    const QImage bitmap(ToQString(AfxGetProgramDir()) + "/173.bmp");
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_EQ(drawn.pixel(5, 5), bitmap.pixel(5, 5));
    EXPECT_EQ(drawn.pixel(490, 290), bitmap.pixel(490, 290));

    // A click anywhere ends it.
    Click(&splash, QPoint(3, 3));
    EXPECT_EQ(splash.IsShowing(), 0u);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_EQ(splash.Band(), nullptr);
    App().CloseSplash();
    EXPECT_EQ(App().Splash(), nullptr);
}

TEST_F(SplashWindows, TheSplashClosesItselfWhenItsTimeIsUpOrWhenClosed)
{
    App().ReadAppPaths();
    CSplashDlg timed;
    timed.m_strTitle = "T";
    ASSERT_TRUE(timed.Init("", CSplashDlg::IDB_SPLASH, CSplashDlg::IDD, 150, CCaptureApp::SplashTextArea()));
    EXPECT_NE(timed.IsShowing(), 0u);
    QElapsedTimer t;
    t.start();
    while (timed.IsShowing() && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(timed.IsShowing(), 0u);
    EXPECT_GE(t.elapsed(), 100);

    // The application's closing at the end of start-up (WM_CLOSE) and ESC.
    CSplashDlg& splash = ShowStartUpSplash();
    ASSERT_NE(splash.IsShowing(), 0u);
    App().CloseSplash();
    EXPECT_EQ(App().Splash(), nullptr);

    CSplashDlg escaped;
    ASSERT_TRUE(escaped.Init("", CSplashDlg::IDB_SPLASH, CSplashDlg::IDD, 30000, CRect()));
    escaped.reject();
    EXPECT_EQ(escaped.IsShowing(), 0u);
}

// A vendor picture file replaces the built-in one; one that cannot be read
// falls back to it.
TEST_F(SplashWindows, TheVendorPictureOrTheBuiltInOne)
{
    const QString picture = DataDir() + "/vendor.bmp";
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(200, 230, 200));
    ASSERT_TRUE(image.save(picture, "BMP"));
    CSplashDlg vendor;
    ASSERT_TRUE(vendor.Init(FromQString(picture), CSplashDlg::IDB_SPLASH, CSplashDlg::IDD, 30000, CRect()));
    EXPECT_EQ(vendor.size(), QSize(320, 200));
    EXPECT_EQ(vendor.grab().toImage().pixel(10, 10) & 0xFFFFFF, 0xC8E6C8u);
    // The empty text area: the band 20 above the bottom.
    EXPECT_EQ(Geometry(vendor, CSplashDlg::IDC_BAND), QRect(0, 155, 320, 25));
    vendor.OnOK();

    for (const char* name : {"missing.bmp", "damaged.bmp"}) {
        SCOPED_TRACE(name);
        QFile damaged(DataDir() + "/damaged.bmp");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("BM not a bitmap at all");
        damaged.close();
        MessageBoxRecorder boxes;
        CSplashDlg fallback;
        ASSERT_TRUE(fallback.Init(FromQString(DataDir() + "/" + name), CSplashDlg::IDB_SPLASH, CSplashDlg::IDD, 30000,
                                  CRect()));
        EXPECT_EQ(fallback.size(), QSize(500, 300));
        fallback.OnOK();
    }
}

// The About box: modal, with OK under the lines and no band; a click on
// the picture does nothing, OK ends it.
TEST_F(SplashWindows, HelpAboutShowsTheSameTextsWithAnOkButton)
{
    App().ReadAppPaths();
    bool checked = false;
    QTimer::singleShot(0, [&] {
        CSplashDlg* about = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* splash = dynamic_cast<CSplashDlg*>(window); splash && splash->isVisible()) about = splash;
        ASSERT_NE(about, nullptr);
        checked = true;
        EXPECT_EQ(about->IsShowing(), 0u);
        EXPECT_EQ(LabelText(*about, CSplashDlg::IDC_TITLE), "Version 4.2.2");
        EXPECT_EQ(LabelText(*about, CSplashDlg::IDC_SUBTITLE), "WIN32 Release Build 45");
        EXPECT_EQ(LabelText(*about, CSplashDlg::IDC_LINE1), "Orvane is a product of Veltrane Systems");
        EXPECT_FALSE(about->GetDlgItem(CSplashDlg::IDC_BAND)->isVisible());
        auto* ok = qobject_cast<QPushButton*>(about->GetDlgItem(IDOK));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        EXPECT_EQ(ok->geometry(), QRect(322, 194, 50, 22));
        EXPECT_EQ(ok->text(), "OK");
        Click(about, QPoint(20, 20));
        EXPECT_TRUE(about->isVisible());
        ok->click();
    });
    App().OnAppAbout();
    EXPECT_TRUE(checked);
    // The menu command is the application's.
    EXPECT_TRUE(App().HasCommandHandler(orv::res::ID_APP_ABOUT));
}

}  // namespace
