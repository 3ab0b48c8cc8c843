/*
 * Creates the display control for its class identifier, compared without regard to letter case.
 */
#include "imgpane/ImgPaneFactory.h"

#include "imgpane/ImgPaneCtrl.h"
#include "imgpane/ImgPaneCtrlIds.h"

QWidget* ImgPaneFactory::CreateInstance(const QString& clsid, QWidget* parent)
{
    if (clsid.compare(QLatin1String(kImgPaneClassId), Qt::CaseInsensitive) != 0) return nullptr;
    return new ImgPaneCtrl(parent);
}
