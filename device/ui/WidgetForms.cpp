#include "device/ui/WidgetForms.h"

#include <utility>

#include "device/flashing/HexImage.h"
#include "device/object/Device.h"
#include "services/qt/WidgetReport.h"

int DeviceConnect(CDevice& device, CString* settings, QWidget* statusText, QWidget* progressBar)
{
    CWidgetReport report(statusText, progressBar);
    return device.Connect(settings, &report);
}

BOOL DeviceReportFirmwareRevision(CDevice& device, CString& revision, QWidget* statusText)
{
    CWidgetReport report(statusText, nullptr);
    return device.ReportFirmwareRevision(revision, &report);
}

BOOL DeviceReadSettings(CDevice& device, CDataFileReader* settingsTable, QWidget* progressBar,
                        CStringArray* skipPrefixes)
{
    CWidgetReport report(nullptr, progressBar);
    return device.ReadSettings(settingsTable, &report, skipPrefixes);
}

BOOL DeviceWriteSettings(CDevice& device, CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                         CStringArray* otherTags, QWidget* progressBar)
{
    CWidgetReport report(nullptr, progressBar);
    return device.WriteSettings(std::move(configuration), nakTags, enqTags, otherTags, &report);
}

BOOL HexImageLoad(CHexImage& image, QWidget* progressBar)
{
    CWidgetReport report(nullptr, progressBar);
    return image.Load(&report);
}
