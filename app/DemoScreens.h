#pragma once
// The demonstration screens: when a demonstration symbol is scanned, the
// device's message fills a form-like window instead of the scan window. Each
// screen is a modeless dialog with a picture strip on top and labelled boxes
// below; the message's fields (cut at the screen's separators) go into the
// boxes its table names.
//
//   screen            prefix the parser knows        separators  fields
//   transportation    "[)>" RS "01" GS "96"          GS, RS      15
//   medical           "]!!)med("                     TAB         16
//   manufacturing     "]!!)mfg("                     TAB         10
//   product shipment  "]!!)bil("                     TAB         16
//
// The application owns the four objects; closing a screen (Esc, its close
// box) only hides its window, and the next message of its kind shows it again.
#include <QImage>

#include <string_view>
#include <vector>

#include "framework/CString.h"
#include "framework/qt/CDialog.h"

class CVendorSettings;

// The message's first fieldCount fields: a separator starts the next field, a
// byte below 0x20 or above 0x7F becomes a blank, and what follows the last
// field is ignored. Fields the message lacks stay empty.
std::vector<CString> SplitDemoFields(std::string_view message, std::string_view separators, int fieldCount);

class CDemoScreenDlg : public CDialog {
public:
    static constexpr int IDC_PICTURE = 1079;

    // One box: the message field it shows.
    struct Box {
        int field;
        int id;
        const char* label;
        int column, row;  // where it stands: column 0 or 1, rows from the top of the form
    };
    // What tells one screen from another.
    struct Kind {
        const char* caption;
        const char* separators;
        int fieldCount;
        bool terminal;  // green on black, as a terminal screen
        CString CVendorSettings::*pictureFile;
        const char* title;  // the terminal screen's title line; null for the form screens
    };

    CDemoScreenDlg(const Kind& kind, std::vector<Box> boxes);

    // The message's fields into the boxes, then the window shown.
    void Fill(std::string_view message);
    // The window exists (it was made and the user has not closed it).
    bool HasWindow() const { return IsCreated() && !m_bClosed; }
    CString m_strField[16];  // by field number; what the boxes show

    const QImage& Picture() const { return m_picture; }
    // Esc and the close box: the window goes, the object stays the application's.
    void OnCancel() override;

protected:
    bool OnInitDialog() override;

private:
    void LoadPicture();
    void DoDataExchange();

    const Kind& m_kind;
    std::vector<Box> m_boxes;
    QImage m_picture;
    bool m_bBuiltInPicture = false;
    bool m_bClosed = false;
};

class CTransportDemoDlg : public CDemoScreenDlg {
public:
    static constexpr int IDD = 119;
    static constexpr int IDC_SECONDARY_MESSAGE = 1092;
    CTransportDemoDlg();
};

class CMedicalDemoDlg : public CDemoScreenDlg {
public:
    static constexpr int IDD = 124;
    CMedicalDemoDlg();
};

class CManufacturingDemoDlg : public CDemoScreenDlg {
public:
    static constexpr int IDD = 125;
    CManufacturingDemoDlg();
};

class CShipmentDemoDlg : public CDemoScreenDlg {
public:
    static constexpr int IDD = 126;
    CShipmentDemoDlg();
};
