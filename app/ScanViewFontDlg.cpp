/*
 * Builds a modal font dialog around Qt's own font chooser, adding a colour list and OK and Cancel
 * buttons, and matches stored font settings to installed faces. The chooser hands its accept and
 * reject to the outer dialog, so each way of closing ends in one place. The caller reads
 * SelectedFont and SelectedColor after exec() returns. ScanFontFamily comes before ScanFontStyle,
 * since styles are searched within the family it returns.
 */
#include "app/ScanViewFontDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

struct NamedColor {
    const char* name;
    int red, green, blue;
};

// The colours the system's font chooser offers, in its order.
constexpr NamedColor kColors[] = {
    {"Black", 0, 0, 0},        {"Maroon", 128, 0, 0},    {"Green", 0, 128, 0},  {"Olive", 128, 128, 0},
    {"Navy", 0, 0, 128},       {"Purple", 128, 0, 128},  {"Teal", 0, 128, 128}, {"Gray", 128, 128, 128},
    {"Silver", 192, 192, 192}, {"Red", 255, 0, 0},       {"Lime", 0, 255, 0},   {"Yellow", 255, 255, 0},
    {"Blue", 0, 0, 255},       {"Fuchsia", 255, 0, 255}, {"Aqua", 0, 255, 255}, {"White", 255, 255, 255},
};

// The font chooser as a part of the dialog: its own ways of ending (Enter,
// Esc) end the whole dialog instead of hiding the chooser inside it.
class EmbeddedFontChooser : public QFontDialog {
public:
    // outer serves twice: as the parent that owns the chooser and as the dialog that accept and
    // reject are passed to.
    explicit EmbeddedFontChooser(QDialog* outer) : QFontDialog(outer), m_outer(outer)
    {
        // A QFontDialog is a window by default; as a plain widget it can sit in the outer dialog's
        // layout.
        setWindowFlags(Qt::Widget);
        setSizeGripEnabled(false);
        // The outer dialog brings its own buttons, and a native chooser could not be embedded.
        setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog | QFontDialog::MonospacedFonts);
    }
    void accept() override { m_outer->accept(); }
    void reject() override { m_outer->reject(); }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_outer->accept();
            return;
        }
        // Esc goes this way: QDialog's key handling calls reject(), which is overridden above.
        QFontDialog::keyPressEvent(event);
    }

private:
    QDialog* m_outer;
};

QIcon Swatch(const QColor& colour)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

}  // namespace

QString ScanFontFamily(const QString& storedFace)
{
    // Only a face the dialog's list of fixed-pitch faces holds can be shown
    // there as it is; for any other the list would pick a face and a style of
    // its own.
    auto listed = [](const QString& family) {
        // Private families are system ones that font choosers leave out of their lists.
        return !family.isEmpty() && QFontDatabase::hasFamily(family) && QFontDatabase::isFixedPitch(family) &&
               !QFontDatabase::isPrivateFamily(family);
    };
    if (listed(storedFace)) return storedFace;
    // The system may name an alias as its fixed font. QFontInfo gives the face really used, so
    // that one is tried before the requested name.
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (const QString& family : {QFontInfo(fixed).family(), fixed.family()})
        if (listed(family)) return family;
    for (const QString& family : QFontDatabase::families())
        if (listed(family)) return family;
    // Reached only when no installed family passes the test, so this face may be absent from the
    // dialog's list.
    return QFontInfo(fixed).family();
}

QString ScanFontStyle(const QString& family, int weight, bool italic)
{
    QString best;
    int bestDistance = 0;
    // The size of 10 has no bearing on the result; only slant and weight are read from the face.
    for (const QString& style : QFontDatabase::styles(family)) {
        // Oblique faces count as slanted too (the database's italic test leaves them out).
        const QFont face = QFontDatabase::font(family, style, 10);
        // Slant must match exactly while weight need only be near, so an upright-only family
        // yields an empty name for italic.
        if ((face.style() != QFont::StyleNormal) != italic) continue;
        const int distance = std::abs(face.weight() - weight);
        // An empty best means nothing has been found yet, so the initial distance of 0 is never
        // compared. For weight 600, faces of 400 and 700 lie 200 and 100 away and 700 wins; on a
        // tie the earlier style stays.
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    return best;
}

CScanViewFontDlg::CScanViewFontDlg(const QFont& font, const QColor& colour, QWidget* parent)
    : QDialog(parent), m_pFonts(new EmbeddedFontChooser(this)), m_pColors(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Font"));
    m_pFonts->setCurrentFont(font);

    m_pColors->setObjectName(QString::fromLatin1(kColorListName));
    for (const NamedColor& c : kColors) {
        const QColor value(c.red, c.green, c.blue);
        // The colour travels as the item's data, which findData searches and SelectedColor
        // returns.
        m_pColors->addItem(Swatch(value), QString::fromLatin1(c.name), value);
    }
    int current = m_pColors->findData(colour);
    // The named colours fill indexes 0 to 15, so any other colour is added at 16 and selected.
    // Accepting the dialog unchanged thus returns the colour it was given.
    if (current < 0) {
        m_pColors->addItem(Swatch(colour), QStringLiteral("Custom"), colour);
        current = m_pColors->count() - 1;
    }
    m_pColors->setCurrentIndex(current);

    auto* colorLabel = new QLabel(QStringLiteral("&Color:"), this);
    // The buddy lets Alt+C move the focus to the colour list.
    colorLabel->setBuddy(m_pColors);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorLabel);
    colorRow->addWidget(m_pColors);
    colorRow->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pFonts);
    layout->addLayout(colorRow);
    layout->addWidget(buttons);
}

QFont CScanViewFontDlg::SelectedFont() const { return m_pFonts->currentFont(); }

QColor CScanViewFontDlg::SelectedColor() const { return m_pColors->currentData().value<QColor>(); }
