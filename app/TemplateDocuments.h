#pragma once
// The documents of a template and of the main window's active frame.
#include "framework/CString.h"

class CDocTemplate;
class CDocument;
class QWidget;

// A new document of the template, not yet on disk, titled and named after a
// fresh temporary file with the template's extension, in a new visible frame.
// Null when the template makes no document.
CDocument* NewDocumentWithTempName(CDocTemplate* docTemplate);

// The frame of the first view of the template's first document; null when the
// template has no document or the document no view.
QWidget* GetTemplateFrame(CDocTemplate* docTemplate);

// The title of the document of the main window's active frame; empty when
// there is no main window, active frame, view or document.
CString GetActiveDocumentTitle();
