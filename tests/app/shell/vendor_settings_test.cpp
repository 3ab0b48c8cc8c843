// The vendor settings file: where it is looked for, and how its values are read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/VendorSettings.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"
#include "tests/framework/qt/QtTestMain.h"

namespace {

class VendorSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"current", "install", "config", "data"})
            QDir(m_root.path()).mkpath(folder);
    }
    CString Folder(const char* name) const { return FromQString(m_root.path() + "/" + name); }
    CString Write(const char* folder, const QByteArray& text)
    {
        const CString path = Folder(folder) + "/Orvane.INI";
        QFile file(ToQString(path));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QTemporaryDir m_root;
};

TEST_F(VendorSettings, DefaultsWhenTheFileIsMissing)
{
    const CVendorSettings settings(Folder("install") + "/Orvane.INI");
    EXPECT_STREQ(settings.m_strSplashScreen, "");
    EXPECT_STREQ(settings.m_strCompanyName, "Veltrane Systems");
    EXPECT_STREQ(settings.m_strCompanyRegKey, "Veltrane Systems, Inc.");
    EXPECT_STREQ(settings.m_strDemoMedicalScreenFile, "");
    EXPECT_STREQ(settings.m_strDemoMfgScreenFile, "");
    EXPECT_STREQ(settings.m_strDemoShippingScreenFile, "");
    EXPECT_STREQ(settings.m_strDemoBillingScreenFile, "");
    EXPECT_STREQ(settings.m_strApplicationPath, "QZOrvane.exe");
    EXPECT_STREQ(settings.m_strDeviceFile, "QZDevFil.dat");
    EXPECT_STREQ(settings.m_strSetmasterRunFile, "QZSetmasterRun2003.exe");
    EXPECT_STREQ(settings.m_strLegacySetmasterRunFile, "QZSetmasterRun.exe");
}

TEST_F(VendorSettings, AByteOrderMarkBeforeTheSectionIsSkipped)
{
    // As an editor saves the file in UTF-8 with a mark.
    const CVendorSettings settings(Write("install", "\xEF\xBB\xBF[Vendor Specific Settings]\r\n"
                                                    "CompanyName=Reseller\r\n"
                                                    "DeviceFile=reseller.dat\r\n"));
    EXPECT_STREQ(settings.m_strCompanyName, "Reseller");
    EXPECT_STREQ(settings.m_strDeviceFile, "reseller.dat");
}

TEST_F(VendorSettings, KeysAndSectionMatchWithoutCaseAndValuesAreTrimmed)
{
    const CString path = Write("install", "; branding\r\n"
                                          "[Other]\r\n"
                                          "CompanyName=Wrong Section\r\n"
                                          "[ vendor specific SETTINGS ]\r\n"
                                          "  companyname =  Acme Scanners  \r\n"
                                          "COMPANYREGKEY=\"Acme, Ltd.\"\r\n"
                                          "DeviceFile=acme.dat\r\n"
                                          "DeviceFile=second.dat\r\n"
                                          "SplashScreen\r\n"
                                          "[Later]\r\n"
                                          "SetmasterRunFile=not.here\r\n");
    const CVendorSettings settings(path);
    EXPECT_STREQ(settings.m_strCompanyName, "Acme Scanners");
    EXPECT_STREQ(settings.m_strCompanyRegKey, "Acme, Ltd.");
    EXPECT_STREQ(settings.m_strDeviceFile, "acme.dat");  // the first one wins
    EXPECT_STREQ(settings.m_strSplashScreen, "");        // a line without '=' is no value
    EXPECT_STREQ(settings.m_strSetmasterRunFile, "QZSetmasterRun2003.exe");
}

TEST_F(VendorSettings, AValueKeepsAtMost511Characters)
{
    const QByteArray longName(600, 'x');
    const CVendorSettings settings(Write("install", "[Vendor Specific Settings]\nCompanyName=" + longName + "\n"));
    EXPECT_EQ(settings.m_strCompanyName.GetLength(), 511);
}

TEST_F(VendorSettings, TheCurrentFolderWinsThenTheInstallFolderThenTheConfigurationThenTheData)
{
    const CString current = Folder("current"), install = Folder("install"), config = Folder("config"),
                  data = Folder("data");
    auto locate = [&](const CString& installDir) {
        return CVendorSettings::LocateFile(current, installDir, config, data);
    };
    // Nowhere yet: with no install folder, among the data (not the root folder).
    EXPECT_EQ(locate(""), data + "/Orvane.INI");
    EXPECT_EQ(locate(install + "/"), install + "/Orvane.INI");

    // The configuration file (the package's conffile) before the data's copy, but
    // never before a folder the user named.
    Write("config", "[Vendor Specific Settings]\nCompanyName=Reseller\n");
    Write("data", "[Vendor Specific Settings]\nCompanyName=Shipped\n");
    EXPECT_EQ(locate(""), config + "/Orvane.INI");
    EXPECT_STREQ(CVendorSettings(locate("")).m_strCompanyName, "Reseller");
    EXPECT_EQ(locate(install), install + "/Orvane.INI");

    Write("install", "[Vendor Specific Settings]\nCompanyName=Install\nDeviceFile=install.dat\n");
    Write("current", "[Vendor Specific Settings]\nCompanyName=Current\n");
    const CString chosen = locate(install);
    EXPECT_EQ(chosen, current + "/Orvane.INI");
    const CVendorSettings settings(chosen);
    EXPECT_STREQ(settings.m_strCompanyName, "Current");
    EXPECT_STREQ(settings.m_strDeviceFile, "QZDevFil.dat");  // the install folder's file is not read at all
}

TEST_F(VendorSettings, TheInstallFolderComesFromTheUserStore)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", (m_root.path() + "/config").toLocal8Bit());
    EXPECT_TRUE(ReadUserRegistryValue(CVendorSettings::kInstallKey, "InstallDir").IsEmpty());
    QDir().mkpath(m_root.path() + "/config/Veltrane Systems");
    QFile store(m_root.path() + "/config/Veltrane Systems/Orvane.ini");
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write("[General]\nInstallDir=" + m_root.path().toLocal8Bit() + "/install\n");
    store.close();
    EXPECT_EQ(ReadUserRegistryValue(CVendorSettings::kInstallKey, "InstallDir"), Folder("install"));
    if (saved.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

}  // namespace
