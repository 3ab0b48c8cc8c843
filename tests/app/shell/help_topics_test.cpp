// Help > Help Topics and F1 on the offscreen platform, the desktop's opener
// replaced by a recorder; and the user guide that the build puts beside the
// program: well-formed pages, every link inside the guide, every menu path it
// names present in the program's menus.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QShortcut>
#include <QStandardPaths>

#include <set>
#include <string>
#include <vector>

#include "app/HelpTopics.h"
#include "app/MainFrame.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "resources/MenuResources.h"
#include "resources/ResourceIds.h"
#include "tests/app/shell/MainFrameFixture.h"
#include "tests/framework/qt/QtTestMain.h"

using namespace orv::res;

namespace {

// These tests run the Help Topics command inside a real main frame whose URL opener only records
// what it is handed, then check the built user guide against the source tree and the menu
// resources. The fixture points the install folder at a data folder that starts without a guide,
// so each test decides whether a contents page exists and whether opening it succeeds. The guide
// tests need no frame: they read the pages as text, pick links and menu paths out with regular
// expressions, and compare them with the files present and with paths rebuilt from the menus.
class HelpTopics : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        App().m_strInstallDir = FromQString(DataDir() + "/");
        // A fatal assertion inside OpenFrame only returns from OpenFrame; this wrapper makes SetUp
        // stop as well instead of going on without a frame.
        ASSERT_NO_FATAL_FAILURE(OpenFrame());
        CMDIFrameWnd::SetApplicationTarget(&App());
        // SetUrlOpener hands back the opener it replaces, which is kept so that TearDown can
        // restore it.
        m_previous = SetUrlOpener([this](const QUrl& url) {
            m_opened.push_back(url);
            return m_opens;
        });
    }
    void TearDown() override
    {
        // The recorder captures this fixture's address, so it has to be taken out before the
        // fixture is destroyed.
        SetUrlOpener(m_previous);
        MainFrameFixture::TearDown();
    }
    QString Contents() const { return DataDir() + "/guide/index.html"; }
    void InstallGuide()
    {
        ASSERT_TRUE(QDir().mkpath(DataDir() + "/guide"));
        QFile page(Contents());
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><body>Contents</body></html>\n");
    }

    UrlOpener m_previous;
    std::vector<QUrl> m_opened;
    // What the recorder returns: false plays a desktop that could not open the URL.
    bool m_opens = true;
};

TEST_F(HelpTopics, TheMenuItemAndF1OpenTheGuidesContentsPage)
{
    InstallGuide();
    MessageBoxRecorder boxes;
    EXPECT_TRUE(m_frame->SendCommand(ID_HELP_TOPICS));
    // The shortcut is found by its object name, which is the command ID in decimal.
    QShortcut* f1 = m_frame->findChild<QShortcut*>(QString::number(ID_HELP_TOPICS));
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->key(), QKeySequence(Qt::Key_F1));
    // The signal is emitted directly, so the test depends on neither keyboard focus nor an active
    // window; the key itself was checked just above.
    emit f1->activated();

    ASSERT_EQ(m_opened.size(), 2u);
    for (const QUrl& url : m_opened)
        EXPECT_EQ(url, QUrl::fromLocalFile(Contents()));
    // The streamed text is evaluated only when the expectation fails, and then there is at least
    // one box, so index 0 exists.
    EXPECT_TRUE(boxes.Calls().empty()) << boxes.Texts()[0];
}

TEST_F(HelpTopics, AMissingGuideOrNoBrowserIsSaidAndNothingElseHappens)
{
    MessageBoxRecorder boxes;
    m_frame->SendCommand(ID_HELP_TOPICS);
    // With the page missing, the opener must not even be called.
    EXPECT_TRUE(m_opened.empty());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "The user guide is not installed: " + FromQString(Contents()) + " is missing.");

    InstallGuide();
    m_opens = false;
    m_frame->SendCommand(ID_HELP_TOPICS);
    // One call in total: the first command stopped at the missing file, this one reached the
    // opener and got false back.
    EXPECT_EQ(m_opened.size(), 1u);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Texts()[1], "No browser could be started to show the user guide " + FromQString(Contents()) + ".");
}

// The guide as the build put it beside the program.
QDir BuiltGuide() { return QDir(QStringLiteral(ORV_BINARY_DIR "/guide")); }

// Gives an empty string both for a file that can't be opened and for an empty one.
QString Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every menu path of the program's menus, "File > Open...", the mnemonics and
// the key texts left out.
std::set<QString> MenuPaths()
{
    std::set<QString> paths;
    for (Id id : {IDR_MAINFRAME, IDR_BITMAPTYPE, IDR_TDXTYPE, IDR_SCANTYPE}) {
        const MenuResource* menu = FindMenu(id);
        if (!menu) continue;
        // Titles of the popups still open at this entry, outermost first; the menu is a flat list
        // in which Popup and EndPopup entries mark the nesting.
        QStringList open;
        for (const MenuEntry& entry : menu->entries) {
            QString text = QString::fromLatin1(entry.text ? entry.text : "");
            text = text.left(text.indexOf('\t') < 0 ? text.size() : text.indexOf('\t'));
            // A doubled ampersand stands for a literal one, so it is parked as \x01 while the
            // single mnemonic marks are removed: "A && &B" becomes "A & B".
            text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
            if (entry.kind == MenuKind::Popup) {
                open.push_back(text);
                // A popup's own path counts too, so the guide may name a whole menu as well as an
                // item in it.
                paths.insert(open.join(QStringLiteral(" > ")));
            } else if (entry.kind == MenuKind::EndPopup && !open.isEmpty()) {
                open.pop_back();
            } else if (entry.kind == MenuKind::Item) {
                // The sum is a temporary list, so the item's text does not stay on the stack of
                // open popups.
                paths.insert((open + QStringList{text}).join(QStringLiteral(" > ")));
            }
        }
    }
    return paths;
}

TEST(UserGuide, PagesAreWellFormedAndLinkOnlyInsideTheGuide)
{
    const QDir guide = BuiltGuide();
    ASSERT_TRUE(QFile::exists(guide.filePath("index.html")));
    // The build's copy is the whole guide of the tree.
    const QStringList pages = QDir(QStringLiteral(ORV_SOURCE_DIR "/doc/guide")).entryList({"*.html"}, QDir::Files);
    // Guards against an empty or wrong source folder, with which the loops below would pass
    // without checking anything.
    ASSERT_GE(pages.size(), 2);
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) std::printf("xmllint is not installed: the pages' form is not checked\n");

    // The contents page is what the program opens, so it needs no link from another page.
    std::set<QString> reached{QStringLiteral("index.html")};
    static const QRegularExpression link(QStringLiteral("(?:href|src)=\"([^\"]*)\""));
    for (const QString& page : pages) {
        const QString text = Read(guide.filePath(page));
        ASSERT_FALSE(text.isEmpty()) << page.toStdString() << " is not in the build's guide";
        // Catches a stale copy in the build folder.
        EXPECT_EQ(text, Read(QStringLiteral(ORV_SOURCE_DIR "/doc/guide/") + page)) << page.toStdString();
        if (!xmllint.isEmpty()) {
            QProcess check;
            check.start(xmllint, {QStringLiteral("--noout"), guide.filePath(page)});
            ASSERT_TRUE(check.waitForFinished(30000));
            EXPECT_EQ(check.exitCode(), 0) << page.toStdString() << ": " << check.readAllStandardError().toStdString();
        }
        for (auto match = link.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            // Drops the fragment, so "a.html#top" is checked as "a.html"; a bare "#top" leaves
            // nothing.
            const QString file = target.left(target.indexOf('#') < 0 ? target.size() : target.indexOf('#'));
            if (file.isEmpty()) continue;  // a place on the same page
            // A colon would mean a scheme such as "https:", a leading slash an absolute path, and
            // ".." a way up out of the folder.
            EXPECT_FALSE(file.contains(':') || file.startsWith('/') || file.contains(QStringLiteral("..")))
                << page.toStdString() << " links outside the guide: " << target.toStdString();
            EXPECT_TRUE(QFile::exists(guide.filePath(file)))
                << page.toStdString() << " links to a missing " << target.toStdString();
            reached.insert(file);
        }
    }
    // A link from whichever page is enough; no chain starting at the contents page is required.
    for (const QString& page : pages)
        EXPECT_TRUE(reached.count(page)) << page.toStdString() << " is linked from no page";
}

TEST(UserGuide, EveryMenuPathItNamesIsInTheProgramsMenus)
{
    const std::set<QString> paths = MenuPaths();
    // A path known to exist shows that the menus were found and their texts cleaned as expected.
    ASSERT_TRUE(paths.count(QStringLiteral("Help > Help Topics")));
    // Menu paths are written <span class="menu">File &gt; Open...</span>.
    static const QRegularExpression named(QStringLiteral("<span class=\"menu\">([^<]*)</span>"));
    int seen = 0;
    for (const QString& page : BuiltGuide().entryList({"*.html"}, QDir::Files)) {
        const QString text = Read(BuiltGuide().filePath(page));
        for (auto match = named.globalMatch(text); match.hasNext(); ++seen) {
            // A line break in the page is a blank, as a browser shows it.
            QString path = match.next().captured(1).simplified();
            // The ampersand is decoded last, so that "&amp;gt;" ends as the text "&gt;" and not as
            // a separator.
            path.replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            EXPECT_TRUE(paths.count(path))
                << page.toStdString() << " names " << path.toStdString() << ", which no menu has";
        }
    }
    // If the markup changed and the expression matched nothing, the loop would pass silently; this
    // count makes that a failure.
    EXPECT_GT(seen, 20);
}

}  // namespace
