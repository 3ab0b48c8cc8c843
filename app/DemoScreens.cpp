/*
 * Shows scanned data on four demo forms, two of them styled as green-on-black terminals. ShowDemo
 * reads a message from the serial port, finds or creates the screen for it and passes it to Fill,
 * which splits it into fields and puts them in the read-only boxes. The screens share one base
 * class and differ in a Kind (caption, separators, colours, picture) and a table of boxes, from
 * which the dialog template is built at run time. The application holds one slot per screen, and
 * creating a screen closes the others.
 */
#include "app/DemoScreens.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>

#include "C_MFX/DlgTempl.h"
#include "app/CaptureApp.h"
#include "app/VendorSettings.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WindowPlace.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Labels share this id because no code here looks them up; only the boxes and the picture strip
// need ids of their own.
constexpr WORD kNoId = static_cast<WORD>(-1);
constexpr int kPictureWidth = 420, kPictureHeight = 61;  // dialog units
// Layout in dialog units: a box in row 2 starts at 66 + 2 * 14 = 94, or at 106 on a terminal form,
// which starts 12 lower to make room for its date and title line.
constexpr int kFormTop = 66, kRowHeight = 14;
constexpr int kLabelX[] = {7, 212}, kEditX[] = {88, 293};
constexpr int kLabelWidth = 80, kEditWidth = 118;
// The longest a message is read for: a device that never pauses cannot hold the program.
constexpr size_t kMaxMessage = 64 * 1024;

const QColor kSilver(192, 192, 192), kDarkBlue(0, 16, 115), kTerminalGreen(0, 240, 0);

constexpr const char* kTerminalDate = "9/17/97 10:32:05";
constexpr const char* kFunctionKeys = "F3 = Exit\tF6 = Item Master Inquiry\t\tF7 = Return ITP Menu\t\tF14 = Reversal";
constexpr const char* kOperatorLine = "Customer No. 000147        Operator: DEMO        Terminal: QZ01";

// Either of two control characters ends a field here, while the other kinds split at tabs. The
// title is null because only terminal forms draw one. The screen's own address also matters: the
// dialog's constructor compares against it.
const CDemoScreenDlg::Kind kTransport = {"2D Applications for the Transportation Industry", "\x1d\x1e", 15, false,
                                         &CVendorSettings::m_strDemoShippingScreenFile,     nullptr};
const CDemoScreenDlg::Kind kMedical = {"2D Applications for the Medical Industry",   "\t",   16, false,
                                       &CVendorSettings::m_strDemoMedicalScreenFile, nullptr};
const CDemoScreenDlg::Kind kManufacturing = {
    "2D Applications in Manufacturing", "\t", 10, true, &CVendorSettings::m_strDemoMfgScreenFile,
    "Miscellaneous Parts Issue"};
const CDemoScreenDlg::Kind kShipment = {"2D Applications for the Transportation Industry",
                                        "\t",
                                        16,
                                        true,
                                        &CVendorSettings::m_strDemoBillingScreenFile,
                                        "Product Shipment"};

// Counts rows and not boxes, since two columns share a row: eight boxes in two columns of four
// need 4 rows. An empty table gives 0.
int RowsOf(const std::vector<CDemoScreenDlg::Box>& boxes)
{
    int rows = 0;
    for (const auto& box : boxes)
        rows = std::max(rows, box.row + 1);
    return rows;
}

// The picture strip when the vendor names none that can be read: the caption on a banner.
QImage BuiltInPicture(const char* caption, bool terminal, QSize size)
{
    // At least one pixel each way, because QPainter cannot paint on a null image, which is what an
    // empty size would give.
    QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient banner(0, 0, picture.width(), 0);
    banner.setColorAt(0, terminal ? QColor(0, 60, 0) : kDarkBlue);
    banner.setColorAt(1, terminal ? Qt::black : QColor(90, 120, 200));
    painter.fillRect(picture.rect(), banner);
    painter.setPen(terminal ? kTerminalGreen : Qt::white);
    QFont font(QStringLiteral("Sans Serif"));
    // The text is a quarter of the strip's height but never under 8 pixels: a strip 120 pixels
    // high gets 30.
    font.setPixelSize(std::max(picture.height() / 4, 8));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(picture.rect().adjusted(20, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QString::fromLatin1(caption));
    return picture;
}

// Lays out the form from top to bottom: picture strip, terminal heading, boxes by column and row,
// then the secondary message or the terminal's footer lines. The same row count sets the dialog
// height and the place of what follows the boxes, so a new row in a table moves everything below
// it.
void BuildTemplate(CDlgTempl& t, const CDemoScreenDlg::Kind& kind, const std::vector<CDemoScreenDlg::Box>& boxes,
                   bool secondaryMessage)
{
    const int formTop = kFormTop + (kind.terminal ? 12 : 0);
    const int rows = RowsOf(boxes) + (secondaryMessage ? 3 : 0);
    // For example, four rows plus three for the secondary message give 66 + 7 * 14 + 6 = 170. A
    // terminal form with five rows gives 78 + 5 * 14 + 6 = 154, and 24 more for its two footer
    // lines make 178.
    int height = formTop + rows * kRowHeight + 6;
    if (kind.terminal) height += 24;
    t.SetHeader(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 0, kPictureWidth, height);
    t.SetCaption(reinterpret_cast<const char16_t*>(QString::fromLatin1(kind.caption).utf16()));
    t.SetFont(8, u"MS Sans Serif");
    t.AddItem(0, 0, kPictureWidth, kPictureHeight, CDemoScreenDlg::IDC_PICTURE, kChild | SS_LEFT, kStaticAtom);
    if (kind.terminal) {
        t.AddItem(7, kFormTop, 80, 8, kNoId, kChild | SS_LEFT, kStaticAtom, kTerminalDate);
        t.AddItem(110, kFormTop, 200, 8, kNoId, kChild | SS_CENTER, kStaticAtom, kind.title);
    }
    for (const auto& box : boxes) {
        const int y = formTop + box.row * kRowHeight;
        t.AddItem(kLabelX[box.column], y + 2, kLabelWidth, 8, kNoId, kChild | SS_RIGHT, kStaticAtom, box.label);
        t.AddItem(kEditX[box.column], y, kEditWidth, 12, static_cast<WORD>(box.id),
                  kChild | WS_BORDER | WS_TABSTOP | ES_READONLY, kEditAtom);
    }
    const int below = formTop + RowsOf(boxes) * kRowHeight;
    if (secondaryMessage) {
        t.AddItem(kLabelX[0], below + 2, kLabelWidth, 8, kNoId, kChild | SS_RIGHT, kStaticAtom, "Secondary Message:");
        // The box runs from the left edge of the first edit column to the right edge of the
        // second: 293 + 118 - 88 = 323 units wide. It takes three rows less 4 units, so 38 high.
        t.AddItem(kEditX[0], below, kEditX[1] + kEditWidth - kEditX[0], 3 * kRowHeight - 4,
                  CTransportDemoDlg::IDC_SECONDARY_MESSAGE, kChild | WS_BORDER | ES_MULTILINE | ES_READONLY, kEditAtom);
    }
    if (kind.terminal) {
        t.AddItem(7, below + 4, 406, 8, kNoId, kChild | SS_LEFT, kStaticAtom, kFunctionKeys);
        t.AddItem(7, below + 15, 406, 8, kNoId, kChild | SS_LEFT, kStaticAtom, kOperatorLine);
    }
}

// Sets two pairs of colours because Qt draws labels and the dialog with Window and WindowText but
// edit fields with Base and Text. Without the auto fill a label would not paint its own
// background.
void Paint(QWidget* widget, const QColor& background, const QColor& text)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

}  // namespace

// Cuts the message at every separator and returns exactly fieldCount fields, with the missing ones
// empty. With a tab as separator and three fields, "Ann\t\tLee" gives "Ann", "" and "Lee".
// Anything after the last field is dropped.
std::vector<CString> SplitDemoFields(std::string_view message, std::string_view separators, int fieldCount)
{
    std::vector<CString> fields(static_cast<size_t>(std::max(fieldCount, 0)));
    size_t field = 0;
    for (const char c : message) {
        if (field >= fields.size()) break;
        // Taken as unsigned, since a signed char would make bytes above 0x7F negative and so
        // smaller than 0x20.
        const auto b = static_cast<unsigned char>(c);
        // Separators are tested first: they are control characters themselves and would otherwise
        // turn into spaces below.
        if (separators.find(c) != std::string_view::npos)
            ++field;
        else
            fields[field] += (b < 0x20 || b > 0x7F) ? ' ' : c;
    }
    return fields;
}

CDemoScreenDlg::CDemoScreenDlg(const Kind& kind, std::vector<Box> boxes) : m_kind(kind), m_boxes(std::move(boxes))
{
    // The picture comes before the window because OnInitDialog uses m_picture and
    // m_bBuiltInPicture.
    LoadPicture();
    CDlgTempl templ;
    // The last argument compares addresses, not contents: only the kTransport object itself brings
    // the secondary message box.
    BuildTemplate(templ, m_kind, m_boxes, &m_kind == &kTransport);
    if (const DLGTEMPLATE* built = templ.CreateTemplate()) CreateIndirect(built, nullptr, templ.GetTemplateSize());
}

void CDemoScreenDlg::LoadPicture()
{
    CString path;
    if (CCaptureApp* app = GetCaptureApp(); app && app->m_pVendorSettings) {
        // The kind holds a pointer to a member, so each screen picks its own file name out of the
        // shared vendor settings.
        path = (*app->m_pVendorSettings).*(m_kind.pictureFile);
        // A bare name is a file beside the program.
        if (!path.IsEmpty() && path[0] != '/' && !QFileInfo::exists(ToQPath(path))) path = app->m_strInstallDir + path;
    }
    // A picture that is missing or no bitmap gives way to the built-in one, without a word.
    QImageReader reader(ToQPath(path), "BMP");
    if (!path.IsEmpty()) m_picture = reader.read();
    // Also true when no path was set, as the image is then never read.
    m_bBuiltInPicture = m_picture.isNull();
}

bool CDemoScreenDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterOnOwner(this);
    if (m_kind.terminal)
        Paint(this, Qt::black, kTerminalGreen);
    else
        Paint(this, kSilver, kDarkBlue);
    // The search goes down through all levels, so inner parts of the controls turn up too; only
    // edit fields and labels are coloured.
    for (QWidget* child : findChildren<QWidget*>()) {
        const bool edit = qobject_cast<QLineEdit*>(child) || qobject_cast<QPlainTextEdit*>(child);
        if (edit)
            Paint(child, m_kind.terminal ? Qt::black : Qt::white, m_kind.terminal ? Qt::white : Qt::black);
        else if (qobject_cast<QLabel*>(child))
            Paint(child, m_kind.terminal ? Qt::black : kSilver, m_kind.terminal ? kTerminalGreen : kDarkBlue);
    }
    // The picture at its own size from the strip's corner; the strip clips it.
    if (auto* strip = qobject_cast<QLabel*>(GetDlgItem(IDC_PICTURE))) {
        // The built-in picture is drawn for the strip it fills.
        if (m_bBuiltInPicture) m_picture = BuiltInPicture(m_kind.caption, m_kind.terminal, strip->size());
        strip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        strip->setPixmap(QPixmap::fromImage(m_picture));
    }
    return true;
}

// Goes one way, from the fields to the boxes. Each box names its field by index, so the order on
// the form is free of the order in the message.
void CDemoScreenDlg::DoDataExchange()
{
    for (const Box& box : m_boxes)
        SetDlgItemText(box.id, m_strField[box.field]);
}

void CDemoScreenDlg::Fill(std::string_view message)
{
    const std::vector<CString> fields = SplitDemoFields(message, m_kind.separators, m_kind.fieldCount);
    // Runs over the whole array and not just the fields received, so nothing of the previous
    // message stays behind.
    for (size_t i = 0; i < std::size(m_strField); ++i)
        m_strField[i] = i < fields.size() ? fields[i] : CString();
    DoDataExchange();
    m_bClosed = false;
    show();
    raise();
}

void CDemoScreenDlg::OnCancel()
{
    // The window is only hidden and the object stays in its application slot; deleting it is left
    // to ShowDemo and CloseDemoScreens.
    m_bClosed = true;
    hide();
}

// Each entry is field index, control id, label, column and row. The message's order is not the
// form's: field 11 heads the left column and field 0 stands in its fourth row. Fields 5 to 10 have
// no box but must still be counted, or the address fields would shift.
CTransportDemoDlg::CTransportDemoDlg()
    : CDemoScreenDlg(kTransport, {{11, 1011, "Ship To Address:", 0, 0},
                                  {12, 1017, "Ship To City:", 0, 1},
                                  {13, 1013, "Ship To State:", 0, 2},
                                  {0, 1016, "Postal Code:", 0, 3},
                                  {1, 1014, "Ship To Country:", 1, 0},
                                  {2, 1012, "Class of Service:", 1, 1},
                                  {3, 1018, "Tracking Number:", 1, 2},
                                  {4, 1019, "UPS SCAC:", 1, 3}})
{}

// The third field, the middle initial, is shown between the first two.
CMedicalDemoDlg::CMedicalDemoDlg()
    : CDemoScreenDlg(kMedical, {{0, 1033, "First:", 0, 0},
                                {2, 1026, "M.I.:", 0, 1},
                                {1, 1034, "Last Name:", 0, 2},
                                {3, 1011, "Street Address:", 0, 3},
                                {4, 1017, "City:", 0, 4},
                                {5, 1013, "State:", 0, 5},
                                {6, 1027, "Zip Code:", 0, 6},
                                {7, 1020, "Home Phone:", 0, 7},
                                {8, 1021, "Business Phone:", 1, 0},
                                {9, 1030, "Soc. Sec. #:", 1, 1},
                                {10, 1031, "Gender:", 1, 2},
                                {11, 1015, "Age:", 1, 3},
                                {12, 1023, "Date of Birth:", 1, 4},
                                {13, 1022, "Country of Birth:", 1, 5},
                                {14, 1024, "Physician:", 1, 6},
                                {15, 1025, "Insurance Provider:", 1, 7}})
{}

// Fields 0 to 4 fill the left column and 5 to 9 the right one.
CManufacturingDemoDlg::CManufacturingDemoDlg()
    : CDemoScreenDlg(kManufacturing, {{0, 1035, "Part Number:", 0, 0},
                                      {1, 1002, "Description:", 0, 1},
                                      {2, 1037, "Quantity Issued:", 0, 2},
                                      {3, 1038, "Location Issued From:", 0, 3},
                                      {4, 1039, "Unit of Measure:", 0, 4},
                                      {5, 1040, "Cost Center Issued To:", 1, 0},
                                      {6, 1041, "Lot Number:", 1, 1},
                                      {7, 1042, "Transaction Date:", 1, 2},
                                      {8, 1043, "Cost Location:", 1, 3},
                                      {9, 1044, "GL Account:", 1, 4}})
{}

// After four order fields come four products of three fields each: 4 to 6 and 7 to 9 go down the
// left column, 10 to 12 and 13 to 15 down the right. Labels repeat, so a box is told apart by its
// id.
CShipmentDemoDlg::CShipmentDemoDlg()
    : CDemoScreenDlg(kShipment, {{0, 1051, "Customer Name:", 0, 0},
                                 {1, 1052, "Customer Number:", 1, 0},
                                 {2, 1042, "Pick Date:", 0, 1},
                                 {3, 1054, "Order Number:", 1, 1},
                                 {4, 1048, "Product Number:", 0, 2},
                                 {5, 1049, "Product Description:", 0, 3},
                                 {6, 1050, "Quantity:", 0, 4},
                                 {7, 1015, "Product Number:", 0, 5},
                                 {8, 1029, "Product Description:", 0, 6},
                                 {9, 1024, "Quantity:", 0, 7},
                                 {10, 1014, "Product Number:", 1, 2},
                                 {11, 1028, "Product Description:", 1, 3},
                                 {12, 1021, "Quantity:", 1, 4},
                                 {13, 1016, "Product Number:", 1, 5},
                                 {14, 1030, "Product Description:", 1, 6},
                                 {15, 1025, "Quantity:", 1, 7}})
{}

// The application's side: reading the message and keeping one screen at a time.

namespace {

// The slot is a reference to the application's own pointer, so assigning it here changes what the
// application holds. A message with no bytes still shows the form, with empty boxes.
template <typename Screen>
void ShowDemo(CCaptureApp& app, CDialog*& slot)
{
    // The message ends with a pause of 50 ms.
    std::string message;
    BYTE b = 0;
    while (message.size() < kMaxMessage && app.m_serComm.Read(&b, 1, 50) == 1)
        message += static_cast<char>(b);

    auto* screen = dynamic_cast<CDemoScreenDlg*>(slot);
    if (slot && !(screen && screen->HasWindow())) {
        delete slot;
        // Both pointers are cleared, since screen may point to the object just deleted and the
        // next test relies on it being null.
        slot = screen = nullptr;
    }
    if (!screen) {
        screen = new Screen;
        // Stored before the others are closed, so that CloseDemoScreens finds the new screen in
        // its slot and passes over it.
        slot = screen;
        app.CloseDemoScreens(screen);
    }
    screen->Fill(message);
}

}  // namespace

void CCaptureApp::ShowTransportDemo() { ShowDemo<CTransportDemoDlg>(*this, m_pTransportDemo); }
void CCaptureApp::ShowMedicalDemo() { ShowDemo<CMedicalDemoDlg>(*this, m_pMedicalDemo); }
void CCaptureApp::ShowManufacturingDemo() { ShowDemo<CManufacturingDemoDlg>(*this, m_pManufacturingDemo); }
void CCaptureApp::ShowShipmentDemo() { ShowDemo<CShipmentDemoDlg>(*this, m_pShipmentDemo); }

// With a screen to keep, the others are deleted if they have a window; one without is left for
// ShowDemo to replace. With null every screen is deleted, window or not. Emptied slots are set to
// null, so a later call skips them.
void CCaptureApp::CloseDemoScreens(CDialog* keep)
{
    for (CDialog** slot : {&m_pTransportDemo, &m_pMedicalDemo, &m_pManufacturingDemo, &m_pShipmentDemo}) {
        if (!*slot || *slot == keep) continue;
        auto* screen = dynamic_cast<CDemoScreenDlg*>(*slot);
        if ((screen && screen->HasWindow()) || !keep) {
            delete *slot;
            *slot = nullptr;
        }
    }
}
