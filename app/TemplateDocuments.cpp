#include "app/TemplateDocuments.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/TempFileNames.h"
#include "framework/qt/DocTemplate.h"

CDocument* NewDocumentWithTempName(CDocTemplate* docTemplate)
{
    if (!docTemplate) return nullptr;
    CDocument* document = docTemplate->CreateNewDocument();
    if (!document) return nullptr;
    CString extension, path;
    if (docTemplate->GetDocString(extension, CDocTemplate::filterExt)) MakeTempFileName(path, extension.Right(3));
    document->SetPathName(path, FALSE);
    document->SetTitle(path);
    document->SetModifiedFlag(FALSE);
    CMDIChildWnd* frame = docTemplate->CreateNewFrame(document);
    docTemplate->InitialUpdateFrame(frame, document, TRUE);
    return document;
}

QWidget* GetTemplateFrame(CDocTemplate* docTemplate)
{
    if (!docTemplate) return nullptr;
    CDocument* document = docTemplate->GetFirstDocument();
    if (!document) return nullptr;
    CView* view = document->GetFirstView();
    return view ? view->GetParentFrame() : nullptr;
}

CString GetActiveDocumentTitle()
{
    QMdiArea* area = AfxGetMainMdiArea();
    if (!area) return CString();
    auto* frame = dynamic_cast<CMDIChildWnd*>(area->activeSubWindow());
    if (!frame) return CString();
    CDocument* document = frame->GetActiveDocument();
    return document ? document->GetTitle() : CString();
}
