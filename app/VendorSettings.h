#pragma once
// The vendor settings file "Orvane.INI": how a reseller brands and relocates
// the program without rebuilding it. One record reads all eleven values of
// section "Vendor Specific Settings" at construction; what it cannot find takes
// its default, so construction never fails.
//
// Where the file is: "Orvane.INI" in the current folder when there is one;
// otherwise in the install folder (the per-user value "InstallDir" of
// "Software\Veltrane Systems\Orvane\"); with no install folder, the install's
// configuration file (/etc/orvane/Orvane.INI, which a reseller edits and an
// upgrade keeps) when there is one, else the one among the program's data.
#include "framework/CString.h"

class CVendorSettings {
public:
    static constexpr const char* kFileName = "Orvane.INI";
    static constexpr const char* kSection = "Vendor Specific Settings";
    static constexpr const char* kInstallKey = "Software\\Veltrane Systems\\Orvane\\";
    // A value keeps at most this many characters.
    static constexpr int kMaxValue = 511;

    // Finds the file as above and reads it.
    CVendorSettings();
    // Reads the named file (missing: every default).
    explicit CVendorSettings(const CString& path);

    // The file a record reads, from the places above in their order.
    static CString LocateFile(const CString& currentDir, const CString& installDir, const CString& configDir,
                              const CString& dataDir);

    CString m_strSplashScreen;
    CString m_strCompanyName;
    CString m_strCompanyRegKey;
    CString m_strDemoMedicalScreenFile;
    CString m_strDemoMfgScreenFile;
    CString m_strDemoShippingScreenFile;
    CString m_strDemoBillingScreenFile;
    CString m_strApplicationPath;
    CString m_strDeviceFile;
    CString m_strSetmasterRunFile;
    CString m_strLegacySetmasterRunFile;

    // The file that was read (it may not exist).
    CString m_strFilePath;

private:
    void Read(const CString& path);
};

// The private-profile read: the value of key in section of an INI file, or the
// default when the file, the section or the key is missing. Section and key
// names are matched without regard to case; blanks around names and values are
// dropped, and so is one pair of quotes around a value. The first matching
// section and key win. At most maxLength characters are kept. A UTF-8
// byte-order mark before the first line is skipped, as editors write one.
CString GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, const CString& path,
                                int maxLength = CVendorSettings::kMaxValue);
