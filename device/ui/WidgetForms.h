#pragma once
// The device operations over the caller's own controls: each wraps its status
// window (a label, an edit, a button, or any window's title) and its bar (a
// QProgressBar) in a CWidgetReport and runs the operation with it. Either
// control may be null. Each is named for the member it runs: DeviceConnect is
// CDevice::Connect, HexImageLoad is CHexImage::Load.
#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "framework/Types.h"

class CDataFileReader;
class CDevice;
class CHexImage;
class QWidget;

int DeviceConnect(CDevice& device, CString* settings, QWidget* statusText, QWidget* progressBar);
BOOL DeviceReportFirmwareRevision(CDevice& device, CString& revision, QWidget* statusText);
BOOL DeviceReadSettings(CDevice& device, CDataFileReader* settingsTable, QWidget* progressBar,
                        CStringArray* skipPrefixes);
BOOL DeviceWriteSettings(CDevice& device, CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                         CStringArray* otherTags, QWidget* progressBar);
BOOL HexImageLoad(CHexImage& image, QWidget* progressBar);
