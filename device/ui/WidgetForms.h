#pragma once
// The device operations over the caller's own controls: each wraps its status
// window (a label, an edit, a button, or any window's title) and its bar (a
// QProgressBar) in a CWidgetReport and runs the operation with it. Either
// control may be null.
#include "framework/CString.h"
#include "framework/CStringArray.h"
#include "framework/Types.h"

class CDataFileReader;
class CDevice;
class CHexImage;
class QWidget;

int Connect(CDevice& device, CString* settings, QWidget* statusText, QWidget* progressBar);
BOOL ReportFirmwareRevision(CDevice& device, CString& revision, QWidget* statusText);
BOOL ReadSettings(CDevice& device, CDataFileReader* settingsTable, QWidget* progressBar, CStringArray* skipPrefixes);
BOOL WriteSettings(CDevice& device, CString configuration, CStringArray* nakTags, CStringArray* enqTags,
                   CStringArray* otherTags, QWidget* progressBar);
BOOL Load(CHexImage& image, QWidget* progressBar);
