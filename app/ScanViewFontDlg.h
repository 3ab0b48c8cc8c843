#pragma once
// The font dialog of the scan data window's Font... button: the screen fonts
// of fixed pitch with their styles and sizes, the underline and strike-out
// effects, and the text colour from the sixteen colours of the system's font
// chooser (a colour the settings hold beside those is offered too).
#include <QColor>
#include <QDialog>
#include <QFont>

class QComboBox;
class QFontDialog;

class CScanViewFontDlg : public QDialog {
public:
    // The colour list's object name, for tests.
    static constexpr const char* kColorListName = "FontColor";

    CScanViewFontDlg(const QFont& font, const QColor& colour, QWidget* parent = nullptr);

    QFont SelectedFont() const;
    QColor SelectedColor() const;

private:
    QFontDialog* m_pFonts;
    QComboBox* m_pColors;
};

// The face to show for a stored face name: the name itself when the system has
// it as a fixed-pitch face, else the system's fixed-pitch font (the stored
// default, "TERMINAL", is a face this system does not have).
QString ScanFontFamily(const QString& storedFace);

// The family's style of that weight and slant (the nearest weight), by which
// the dialog's style list finds the font; empty when the family has none.
QString ScanFontStyle(const QString& family, int weight, bool italic);
