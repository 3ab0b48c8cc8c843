#include "app/VendorSettings.h"

#include <sys/stat.h>

#include <sstream>
#include <string>

#include "framework/CFile.h"
#include "framework/InstallPaths.h"
#include "framework/qt/WinApp.h"

namespace {

// A vendor settings file holds a dozen short lines; a larger file is none.
constexpr uint64_t kMaxFileBytes = 1u << 20;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(const std::string& a, const char* b) { return CString(a.c_str()).CompareNoCase(b) == 0; }

bool FileExists(const CString& path)
{
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

CString InFolder(CString folder, const char* name)
{
    while (folder.GetLength() > 1 && folder.Right(1) == "/")
        folder = folder.Left(folder.GetLength() - 1);
    return folder + "/" + name;
}

}  // namespace

CString GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, const CString& path,
                                int maxLength)
{
    auto cut = [maxLength](CString value) { return value.GetLength() > maxLength ? value.Left(maxLength) : value; };
    std::string bytes;
    if (ReadWholeTextFile(path, kMaxFileBytes, bytes) != WholeFileRead::read) return cut(CString(defaultValue));
    std::istringstream in(bytes);
    bool inSection = false;
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == ';') continue;
        if (text[0] == '[') {
            const size_t close = text.find(']');
            inSection = close != std::string::npos && EqualNoCase(Trimmed(text.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        const size_t equals = text.find('=');
        if (equals == std::string::npos || !EqualNoCase(Trimmed(text.substr(0, equals)), key)) continue;
        std::string value = Trimmed(text.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return cut(CString(value.c_str()));
    }
    return cut(CString(defaultValue));
}

CString CVendorSettings::LocateFile(const CString& currentDir, const CString& installDir, const CString& configDir,
                                    const CString& dataDir)
{
    const CString here = InFolder(currentDir, kFileName);
    if (FileExists(here)) return here;
    if (!installDir.IsEmpty()) return InFolder(installDir, kFileName);
    const CString configured = InFolder(configDir, kFileName);
    return FileExists(configured) ? configured : InFolder(dataDir, kFileName);
}

CVendorSettings::CVendorSettings()
    : CVendorSettings(LocateFile(".", ReadUserRegistryValue(kInstallKey, "InstallDir"),
                                 orv::install::ConfigFolder().c_str(), orv::install::DataFolder().c_str()))
{}

CVendorSettings::CVendorSettings(const CString& path) { Read(path); }

void CVendorSettings::Read(const CString& path)
{
    m_strFilePath = path;
    struct Entry {
        CString CVendorSettings::*member;
        const char* key;
        const char* defaultValue;
    };
    static const Entry entries[] = {
        {&CVendorSettings::m_strSplashScreen, "SplashScreen", ""},
        {&CVendorSettings::m_strCompanyName, "CompanyName", "Veltrane Systems"},
        {&CVendorSettings::m_strCompanyRegKey, "CompanyRegKey", "Veltrane Systems, Inc."},
        {&CVendorSettings::m_strDemoMedicalScreenFile, "DemoMedicalScreenFile", ""},
        {&CVendorSettings::m_strDemoMfgScreenFile, "DemoMfgScreenFile", ""},
        {&CVendorSettings::m_strDemoShippingScreenFile, "DemoShippingScreenFile", ""},
        {&CVendorSettings::m_strDemoBillingScreenFile, "DemoBillingScreenFile", ""},
        {&CVendorSettings::m_strApplicationPath, "ApplicationPath", "QZOrvane.exe"},
        {&CVendorSettings::m_strDeviceFile, "DeviceFile", "QZDevFil.dat"},
        {&CVendorSettings::m_strSetmasterRunFile, "SetmasterRunFile", "QZSetmasterRun2003.exe"},
        {&CVendorSettings::m_strLegacySetmasterRunFile, "LegacySetmasterRunFile", "QZSetmasterRun.exe"},
    };
    for (const Entry& entry : entries)
        this->*entry.member = GetPrivateProfileString(kSection, entry.key, entry.defaultValue, path);
}
