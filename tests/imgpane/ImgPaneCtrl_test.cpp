// The image display control as its hosts meet it: registered in the class
// store by its own functions (in process and through orv-regsvr), created by
// its class identifier through the control container, DisplayFile called
// through its automation interface on JPEG files that ImageMagick made, and
// the picture checked in a grab of the control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPluginLoader>
#include <QSettings>
#include <QWidget>

#include <memory>
#include <unistd.h>

#include "framework/qt/ControlContainer.h"
#include "imgpane/ImgPaneCtrlIds.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/imgpane/ImgPaneTestSupport.h"

namespace {

const QString kClassId = QString::fromLatin1(kImgPaneClassId);

// The picture loader's codes, as the control reports them.
constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x800A0035);
// The top bit marks a failure and makes the hexadecimal literal unsigned, hence the cast to the
// signed HRESULT.
constexpr HRESULT kPermissionDenied = static_cast<HRESULT>(0x800A0046);
constexpr HRESULT kInvalidPicture = static_cast<HRESULT>(0x800A01E1);

// The tool's exit code, or -1 when it did not start, crashed or took longer than 30 seconds. The
// child process inherits this one's environment, and with it the XDG_CONFIG_HOME that the fixture
// sets, so it works on the test's own class store.
int RunRegsvr(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(ORV_BINARY_DIR "/orv-regsvr"), arguments);
    if (!tool.waitForFinished(30000)) return -1;
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// Every key of the store, for comparing a store before and after.
QStringList StoreKeys() { return QSettings(ole::ClassStoreFile(), QSettings::IniFormat).allKeys(); }

// Starts a test with the server registered in a fresh class store. Nothing unregisters it at the
// end, because the store lies in the temporary folder that goes away with the fixture.
class ImgPaneCtrlTest : public ClassStoreTest {
protected:
    void SetUp() override
    {
        // The base goes first: it points the configuration folder at the temporary one, and
        // registering before that would write to the user's own class store.
        ClassStoreTest::SetUp();
        ASSERT_EQ(CallImgPaneServer("DllRegisterServer"), S_OK);
    }

    // A control made by its class identifier, sized and shown in a window of the test.
    QWidget* MakeControl(int width, int height)
    {
        // The window is handed to CreateOleControl as the parent and owns the control, so tests
        // keep a bare pointer and delete nothing. A second call replaces the window and takes the
        // earlier control with it.
        m_window = std::make_unique<QWidget>();
        QString error;
        QWidget* control = CreateOleControl(kClassId, m_window.get(), &error);
        EXPECT_NE(control, nullptr) << qPrintable(error);
        if (!control) return nullptr;
        control->setGeometry(0, 0, width, height);
        m_window->resize(width, height);
        m_window->show();
        return control;
    }

    static HRESULT Display(QWidget* control, const QString& path, CDispatchError* error = nullptr)
    {
        // InvokeHelper takes the argument list by reference, so it needs a named object here.
        QVariantList args{path};
        return InvokeHelper(control, kDispIdDisplayFile, DISPATCH_METHOD, args, nullptr, error);
    }

    static QImage Grab(QWidget* control)
    {
        // Lets pending resize, layout and paint events run first, so that the grab shows the state
        // after the last call.
        QApplication::processEvents();
        return control->grab().toImage();
    }

    std::unique_ptr<QWidget> m_window;
};

TEST_F(ImgPaneCtrlTest, RegistrationNamesTheServerAndUnregistrationTakesOnlyItsOwnKeysOut)
{
    QSettings store(ole::ClassStoreFile(), QSettings::IniFormat);
    EXPECT_EQ(store.value(ole::ClassKey(kClassId, ole::kInprocServer)).toString(),
              QFileInfo(ImgPaneServerPath()).canonicalFilePath());
    EXPECT_EQ(store.value(QStringLiteral("ImgPaneProject.ImgPaneCtrl/CLSID")).toString(), kClassId);
    EXPECT_EQ(store.value(ole::ClassKey(kClassId, "TypeLib")).toString(), QString::fromLatin1(kImgPaneLibId));
    EXPECT_TRUE(store.contains(ole::ClassKey(kClassId, "Control")));

    // Another server's class and version of the library stay when this one goes.
    store.setValue(QStringLiteral("CLSID/{00000000-0000-0000-0000-000000000001}/InprocServer32"), "/opt/other.so");
    // The same library identifier as the server's own under another version: removing the
    // library's whole TypeLib branch would lose this key.
    store.setValue(QStringLiteral("TypeLib/%1/2.0/FLAGS").arg(kImgPaneLibId), 2);
    // QSettings may hold changes back, so they are written out before the server edits the store.
    store.sync();
    const QStringList others = {QStringLiteral("CLSID/{00000000-0000-0000-0000-000000000001}/InprocServer32"),
                                QStringLiteral("TypeLib/%1/2.0/FLAGS").arg(kImgPaneLibId)};
    ASSERT_EQ(CallImgPaneServer("DllUnregisterServer"), S_OK);
    QStringList left = StoreKeys();
    left.sort();
    // The whole list is compared, so a server key left behind fails just as a foreign key taken
    // out does. The expected keys are written in sorted order, CLSID before TypeLib, to match the
    // sort above.
    EXPECT_EQ(left, others);
}

TEST_F(ImgPaneCtrlTest, RegisterCreateUnregisterThroughTheInstallerTool)
{
    // Undoes the registration made in SetUp and checks that the store is empty, so that the
    // control below can come from the tool's registration alone.
    ASSERT_EQ(CallImgPaneServer("DllUnregisterServer"), S_OK);
    ASSERT_TRUE(StoreKeys().isEmpty());

    ASSERT_EQ(RunRegsvr({ImgPaneServerPath()}), 0);
    QString error;
    // The lower-case identifier checks that the lookup does not depend on letter case. Without a
    // parent the control belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QWidget> control(CreateOleControl(kClassId.toLower(), nullptr, &error));
    ASSERT_NE(control, nullptr) << qPrintable(error);
    EXPECT_STREQ(control->metaObject()->className(), "ImgPaneCtrl");
    EXPECT_NE(control->findChild<QLabel*>(QStringLiteral("JPEGImageCtrl")), nullptr);
    EXPECT_NE(OleDispatchOf(control.get()), nullptr);
    EXPECT_TRUE(LastControlError().isEmpty());

    // The first control is still alive at this point; unregistering stops new ones from being
    // made.
    ASSERT_EQ(RunRegsvr({"-u", ImgPaneServerPath()}), 0);
    EXPECT_EQ(CreateOleControl(kClassId, nullptr, &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("class %1 is not registered").arg(kClassId));
    EXPECT_EQ(LastControlError(), error);
    // Unregistering what is not registered is no failure; a file that is no server is.
    EXPECT_EQ(RunRegsvr({"-u", ImgPaneServerPath()}), 0);
    // Exit code 1, as against the -1 of RunRegsvr, shows that the tool ran to its end and reported
    // the failure itself.
    EXPECT_EQ(RunRegsvr({QStringLiteral(ORV_BINARY_DIR "/orv-regsvr")}), 1);
}

TEST_F(ImgPaneCtrlTest, TheContainerLoadsOnlyAServerThatServesTheClass)
{
    const QString text = TempPath("notes.txt");
    ASSERT_TRUE(WriteTextFile(text, "not a library\n"));
    const QString otherClass = QStringLiteral("{00000000-0000-0000-0000-000000000002}");
    // The order matters: the store is not cleared between cases, so the unregistered one has to
    // come before those that write a server for the same class. Later cases overwrite that entry.
    // The first case is a name that SetUp did register, but as a program name, which the container
    // does not accept in place of the identifier.
    struct Case {
        const char* what;
        QString clsid;
        QString server;  // registered for clsid; empty: nothing registered
        QString error;
    } cases[] = {
        {"no class identifier", "ImgPaneProject.ImgPaneCtrl", QString(),
         "ImgPaneProject.ImgPaneCtrl is no class identifier"},
        {"not registered", otherClass, QString(), "class " + otherClass + " is not registered"},
        {"a relative server name", otherClass, "bin/libImgPaneCtrl.so",
         "the server of class " + otherClass + " is no absolute path: bin/libImgPaneCtrl.so"},
        {"a file that is no server", otherClass, text, text + " is no control server"},
        {"a server of other classes", otherClass, ImgPaneServerPath(),
         ImgPaneServerPath() + " does not serve class " + otherClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.server.isEmpty()) {
            // The inner scope destroys the store object before the control is created, which
            // writes the key out to the file.
            QSettings store(ole::ClassStoreFile(), QSettings::IniFormat);
            store.setValue(ole::ClassKey(c.clsid, ole::kInprocServer), c.server);
        }
        QString error;
        EXPECT_EQ(CreateOleControl(c.clsid, nullptr, &error), nullptr);
        // Compares the start of the message, so a reason added after it does not matter.
        EXPECT_TRUE(error.startsWith(c.error)) << qPrintable(error);
    }
}

TEST_F(ImgPaneCtrlTest, DisplayFileStretchesThePictureOverTheControlAndFollowsItsSize)
{
    const QString picture = TempPath("quadrants.jpg");
    ASSERT_EQ(MakeQuadrantJpeg(picture, 40, 30), "");
    QWidget* control = MakeControl(300, 200);
    ASSERT_NE(control, nullptr);

    QString path = picture;
    QVariantList args{path};
    EXPECT_EQ(InvokeHelper(control, kDispIdDisplayFile, DISPATCH_METHOD, args), S_OK);
    EXPECT_EQ(args.value(0).toString(), picture);  // passed by reference, not changed
    // The corner samples prove the stretch. With its 4:3 ratio kept, the picture would be about
    // 266 pixels wide at a height of 200, and the sample at x = 297 or the one at x = 2 would miss
    // it.
    EXPECT_TRUE(ShowsQuadrants(Grab(control), QRect(0, 0, 300, 200)));

    // Taller than wide now: the aspect ratio is not kept.
    control->resize(120, 240);
    EXPECT_EQ(control->findChild<QLabel*>(QStringLiteral("JPEGImageCtrl"))->geometry(), QRect(0, 0, 120, 240));
    EXPECT_TRUE(ShowsQuadrants(Grab(control), QRect(0, 0, 120, 240)));
}

TEST_F(ImgPaneCtrlTest, ASecondFileReplacesTheFirst)
{
    const QString red = TempPath("red.jpg"), blue = TempPath("blue.jpg");
    ASSERT_EQ(MakeSolidJpeg(red, Qt::red), "");
    ASSERT_EQ(MakeSolidJpeg(blue, Qt::blue), "");
    QWidget* control = MakeControl(64, 48);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(Display(control, red), S_OK);
    ASSERT_EQ(Display(control, blue), S_OK);
    const QImage shot = Grab(control);
    // Two opposite corners and the centre: a picture that replaced the first in part, or did not
    // fill the control, would fail at one of them.
    for (QPoint at : {QPoint(1, 1), QPoint(32, 24), QPoint(62, 46)})
        EXPECT_TRUE(PixelIs(shot, at, Qt::blue));
}

TEST_F(ImgPaneCtrlTest, AFileThatIsNoPictureFailsWithTheLoadersErrorAndThePictureStays)
{
    const QString good = TempPath("quadrants.jpg");
    ASSERT_EQ(MakeQuadrantJpeg(good, 40, 30), "");
    const QString text = TempPath("readme.jpg");  // a text file, whatever its name says
    ASSERT_TRUE(WriteTextFile(text, "This is no picture.\n"));
    const QString locked = TempPath("locked.jpg");
    ASSERT_TRUE(QFile::copy(good, locked));
    // With write permission alone the file exists but cannot be opened for reading, which must be
    // told apart from a missing one.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const QString truncated = TempPath("truncated.jpg");
    ASSERT_TRUE(QFile::copy(good, truncated));
    // 20 bytes keep the start of the JPEG and cut off its picture data, so a check of the first
    // bytes alone would be fooled.
    ASSERT_TRUE(QFile::resize(truncated, 20));

    QWidget* control = MakeControl(200, 100);
    ASSERT_NE(control, nullptr);
    ASSERT_EQ(Display(control, good), S_OK);
    // The temporary folder itself is one of the cases: it exists, but as a directory it is
    // reported as a file not found.
    struct Case {
        QString path;
        HRESULT code;
        const char* text;
    } cases[] = {
        {text, kInvalidPicture, "Invalid picture"},
        {truncated, kInvalidPicture, "Invalid picture"},
        {TempPath("missing.jpg"), kFileNotFound, "File not found"},
        {m_root.path(), kFileNotFound, "File not found"},
        {locked, kPermissionDenied, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        // A process that may read every file reads the locked one too.
        if (c.code == kPermissionDenied && geteuid() == 0) continue;
        CDispatchError error;
        // The call answers DISP_E_EXCEPTION whichever way the loading failed; the loader's own
        // code, text and source come back in error.
        EXPECT_EQ(Display(control, c.path, &error), DISP_E_EXCEPTION);
        EXPECT_EQ(error.scode, c.code);
        EXPECT_EQ(error.description, QString::fromLatin1(c.text));
        EXPECT_EQ(error.source, QStringLiteral("ImgPaneProject"));
        // The good picture was loaded once, before the loop, so it has to survive each failure up
        // to this one.
        EXPECT_TRUE(ShowsQuadrants(Grab(control), QRect(0, 0, 200, 100)));
    }
}

TEST_F(ImgPaneCtrlTest, InvokeKnowsOnlyDisplayFileWithOneString)
{
    QWidget* control = MakeControl(10, 10);
    ASSERT_NE(control, nullptr);
    // Each row departs from a valid call in one point, so the answer can be traced to it. The
    // number 42 is refused as a type mismatch, not converted to text.
    struct Case {
        const char* what;
        DISPID id;
        uint16_t flags;
        QVariantList args;
        HRESULT result;
    } cases[] = {
        {"another member", kDispIdDisplayFile + 1, DISPATCH_METHOD, {QStringLiteral("a.jpg")}, DISP_E_MEMBERNOTFOUND},
        {"read as a property", kDispIdDisplayFile, 0x2, {QStringLiteral("a.jpg")}, DISP_E_MEMBERNOTFOUND},
        {"no argument", kDispIdDisplayFile, DISPATCH_METHOD, {}, DISP_E_BADPARAMCOUNT},
        {"two arguments",
         kDispIdDisplayFile,
         DISPATCH_METHOD,
         {QStringLiteral("a"), QStringLiteral("b")},
         DISP_E_BADPARAMCOUNT},
        {"a number for the name", kDispIdDisplayFile, DISPATCH_METHOD, {42}, DISP_E_TYPEMISMATCH},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(InvokeHelper(control, c.id, c.flags, c.args), c.result);
    }
    // A widget without automation.
    QWidget plain;
    QVariantList args{QStringLiteral("a.jpg")};
    // Without a dispatch interface there is nothing to look the member up in, so the answer is
    // E_FAIL and none of the DISP_E codes above.
    EXPECT_EQ(InvokeHelper(&plain, kDispIdDisplayFile, DISPATCH_METHOD, args), E_FAIL);
}

// The type library the container reads before loading states the identifiers
// the hosts are built with.
TEST(ImgPaneServer, TypeLibraryAgreesWithTheHostsIdentifiers)
{
    // metaData() reads the JSON embedded in the plugin without loading the library. A missing key
    // or array entry becomes an empty value further down the chain, so it shows as a failed
    // comparison, not as a crash.
    const QJsonObject meta = QPluginLoader(ImgPaneServerPath()).metaData();
    EXPECT_EQ(meta.value("IID").toString(), QLatin1String(ORV_IID_OLE_CLASS_FACTORY));
    const QJsonObject library = meta.value("MetaData").toObject().value("TypeLib").toObject();
    EXPECT_EQ(library.value("uuid").toString(), QLatin1String(kImgPaneLibId));
    EXPECT_EQ(library.value("version").toString(), QLatin1String(kImgPaneLibVersion));
    const QJsonObject coclass = library.value("coclasses").toArray().at(0).toObject();
    EXPECT_EQ(coclass.value("uuid").toString(), QLatin1String(kImgPaneClassId));
    // Positions count here: the dispatch interface has to be at index 0 and the events interface
    // at index 1.
    const QJsonArray interfaces = library.value("interfaces").toArray();
    EXPECT_EQ(interfaces.at(0).toObject().value("uuid").toString(), QLatin1String(kImgPaneDispatchIid));
    EXPECT_EQ(interfaces.at(1).toObject().value("uuid").toString(), QLatin1String(kImgPaneEventsIid));
    const QJsonObject member = interfaces.at(0).toObject().value("members").toArray().at(0).toObject();
    EXPECT_EQ(member.value("name").toString(), QStringLiteral("DisplayFile"));
    EXPECT_EQ(member.value("dispid").toInt(), kDispIdDisplayFile);
}

TEST(ImgPaneServer, ExportsOnlyThePluginEntriesAndTheRegisterFunctions)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", ImgPaneServerPath()});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList functions;
    for (const QString& line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        // A line for a defined symbol has three fields, address, type and name; T marks a global
        // function in the code section. Weak symbols and data have other letters and are passed
        // over.
        if (fields.size() == 3 && fields[1] == "T") functions << fields[2];
    }
    functions.sort();
    // The list must match in full, so one more exported function fails the test. It fails too when
    // nm printed nothing.
    EXPECT_EQ(functions, QStringList({"DllRegisterServer", "DllUnregisterServer", "qt_plugin_instance",
                                      "qt_plugin_query_metadata_v2"}));
}

}  // namespace
