/*
 * Shows a picture file in a label that fills the control, and lets a host ask for it by dispatch
 * identifier. Invoke checks the call and passes its string to DisplayFile, which replaces the
 * picture only once the new one is decoded.
 */
#include "imgpane/ImgPaneCtrl.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include "imgpane/ImgPaneCtrlIds.h"

namespace {

HRESULT Failure(HRESULT code, const char* text, CDispatchError* error)
{
    // The specific code travels in error, which may be null; the return value only says that an
    // exception was raised.
    if (error) *error = {code, QString::fromLatin1(ImgPaneCtrl::kErrorSource), QString::fromLatin1(text)};
    return DISP_E_EXCEPTION;
}

}  // namespace

ImgPaneCtrl::ImgPaneCtrl(QWidget* parent) : QWidget(parent), m_pImage(new QLabel(this))
{
    m_pImage->setObjectName(QStringLiteral("JPEGImageCtrl"));
    m_pImage->setScaledContents(true);
    // Gives the label its geometry before the first resize event arrives.
    Resize();
}

ImgPaneCtrl::~ImgPaneCtrl() = default;

void ImgPaneCtrl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

void ImgPaneCtrl::Resize() { m_pImage->setGeometry(0, 0, width(), height()); }

HRESULT ImgPaneCtrl::DisplayFile(const QString& fileName, CDispatchError* error)
{
    // Separate checks let the host tell a missing file, a forbidden one and a bad picture apart.
    const QFileInfo file(fileName);
    if (!file.exists() || file.isDir()) return Failure(CTL_E_FILENOTFOUND, "File not found", error);
    if (!file.isReadable()) return Failure(CTL_E_PERMISSIONDENIED, "Permission denied", error);
    QImageReader reader(fileName);
    const QImage picture = reader.read();
    if (picture.isNull()) return Failure(CTL_E_INVALIDPICTURE, "Invalid picture", error);
    m_pImage->setPixmap(QPixmap::fromImage(picture));
    return S_OK;
}

HRESULT ImgPaneCtrl::Invoke(DISPID id, uint16_t flags, QVariantList& args, QVariant* result, CDispatchError* error)
{
    if (id != kDispIdDisplayFile || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
    if (args[0].typeId() != QMetaType::QString) return DISP_E_TYPEMISMATCH;
    // The method yields no value, so the host's result is emptied.
    if (result) *result = QVariant();
    return DisplayFile(args[0].toString(), error);
}
