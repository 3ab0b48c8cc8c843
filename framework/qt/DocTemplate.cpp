/*
 * Creates, loads, saves and closes documents together with the views and child frames that show
 * them. OpenDocumentFile makes the document, then a frame whose view is attached to it, and loads
 * only after that, so a failed load is undone by the ordinary close. Document and view point at
 * each other; AddView, RemoveView and both destructors keep the two links in step. The last
 * frame's close event, a failed open and the template's destructor all lead to OnCloseDocument,
 * which ends with the template dropping its owning pointer.
 */
#include "framework/SystemError.h"
#include "framework/qt/DocTemplate.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "framework/AtomicFile.h"
#include "framework/CArchive.h"
#include "framework/CFile.h"
#include "framework/Exceptions.h"
#include "framework/qt/MainWindow.h"
#include "framework/qt/MessageBox.h"
#include "framework/gui/QtText.h"
#include "framework/qt/WinApp.h"

ORV_IMPLEMENT_RUNTIME_CLASS(CDocument, CObject)

namespace {

// The frame whose close event is running: it must outlive the event.
QWidget* g_closingFrame = nullptr;

}  // namespace

QMdiArea* AfxGetMainMdiArea()
{
    QWidget* main = AfxGetMainWnd();
    if (!main) return nullptr;
    if (auto* frame = qobject_cast<QMainWindow*>(main))
        if (auto* area = qobject_cast<QMdiArea*>(frame->centralWidget())) return area;
    // The main window may hold the area deeper down than its centre; findChild searches the whole
    // widget tree and gives null when there is none.
    return main->findChild<QMdiArea*>();
}

// ---- CDocument ----

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    // Views still attached outlive the document here. With their pointers left set, ~CView would
    // call RemoveView on a deleted document.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

BOOL CDocument::OnNewDocument()
{
    // The title is left alone, because OpenDocumentFile has set it just before this call.
    m_strPathName.Empty();
    m_bModified = FALSE;
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const char* path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead, &error)) {
        AfxMessageBox(FileFailureText("open", path, error.m_lOsError), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    try {
        CArchive archive(&file, CArchive::load);
        Serialize(archive);
        // Closed inside the try, so that a failure while closing is handled like one while
        // reading.
        archive.Close();
    } catch (const CUserException&) {
        return FALSE;
    } catch (const CFileException& failure) {
        AfxMessageBox(FileFailureText("read", path, failure.m_lOsError), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    } catch (const CFrameworkException&) {
        AfxMessageBox(FileFailureText("read", path, 0), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Cleared last, so that a modified flag set by Serialize while loading does not make a fresh
    // document look changed.
    m_bModified = FALSE;
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const char* path)
{
    const CString target(path);
    // Two separate facts: written stays false on every failure, while reported is set only for
    // CUserException and holds back a second message. A failed Open fills error without throwing,
    // and a CFileException is copied into it, so both share the message below.
    bool reported = false;
    bool written = false;
    CAtomicFile file;
    CFileException error;
    try {
        if (file.Open(target, CFile::modeWrite, &error)) {
            CArchive archive(&file, CArchive::store);
            Serialize(archive);
            // The archive must be closed before the commit: an exception from Close then skips
            // Commit and leaves written false.
            archive.Close();
            file.Commit();
            written = true;
        }
    } catch (const CUserException&) {
        reported = true;
    } catch (const CFileException& failure) {
        error = failure;
    } catch (const CFrameworkException&) {
    }
    if (!written) {
        file.Abort();
        if (!reported) AfxMessageBox(FileFailureText("save", target, error.m_lOsError), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_bModified = FALSE;
    return TRUE;
}

BOOL CDocument::DoSave(const char* path, BOOL replace)
{
    if (!path || !*path || !OnSaveDocument(path)) return FALSE;
    // With replace false the document keeps its path and title, although OnSaveDocument has
    // cleared the modified flag. With replace true the path also goes on the recent-file list, by
    // SetPathName's default.
    if (replace) SetPathName(path);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // A nested call, from code run while the frames go, must not delete the document twice. The
    // flag is not reset, since closing ends with the document's deletion.
    if (m_closing) return;
    m_closing = true;
    // The views go with their frames; a frame that is closing right now is
    // deleted once its close event is over.
    std::vector<QWidget*> frames;
    for (CView* view : m_views)
        if (QWidget* frame = view->GetParentFrame()) frames.push_back(frame);
    // Detached before any frame is deleted: a frame takes its view along, and ~CView would
    // otherwise call back into RemoveView.
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
    m_views.clear();
    for (QWidget* frame : frames) {
        if (frame == g_closingFrame) {
            frame->hide();
            frame->deleteLater();
        } else {
            delete frame;
        }
    }
    // Either branch deletes this object, so no member may be used afterwards.
    if (m_pDocTemplate)
        m_pDocTemplate->RemoveDocument(this);
    else
        delete this;
}

void CDocument::SetTitle(const CString& title)
{
    m_strTitle = title;
    // Frames are reached through the views; a frame made later takes the title in CreateNewFrame.
    for (CView* view : m_views)
        if (QWidget* frame = view->GetParentFrame()) frame->setWindowTitle(ToQPath(title));
}

void CDocument::SetPathName(const CString& path, BOOL addToRecent)
{
    m_strPathName = path;
    // For "art/plan.bmp" the title becomes "plan.bmp".
    SetTitle(FromQPath(QFileInfo(ToQPath(path)).fileName()));
    if (addToRecent)
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
}

void CDocument::AddView(CView* view)
{
    // Adding a view again does nothing, which keeps m_views free of duplicates; a view of another
    // document is taken from that one first.
    if (!view || view->m_pDocument == this) return;
    if (view->m_pDocument) view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender)
{
    // A null sender updates every view. The loop walks m_views itself, so an OnUpdate override
    // must not add or remove views of this document.
    for (CView* view : m_views)
        if (view != sender) view->OnUpdate(sender);
}

// ---- CView ----

CView::CView(QWidget* parent) : QWidget(parent) {}

CView::~CView()
{
    if (m_pDocument) m_pDocument->RemoveView(this);
}

QWidget* CView::GetParentFrame() const
{
    // The nearest MDI sub-window above the view wins, then its top-level window. A view that is
    // itself top-level has no frame and gives null, so OnCloseDocument never takes a view for its
    // own frame.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w)) return w;
    QWidget* top = window();
    return top == this ? nullptr : top;
}

// ---- CMDIChildWnd ----

CMDIChildWnd::CMDIChildWnd(QWidget* parent) : QMdiSubWindow(parent)
{
    // A child window closes with Ctrl+F4 alone: Qt gives it Ctrl+W as well,
    // the frame's Paste Image key, and of two claims on one key neither runs.
    if (QMenu* menu = systemMenu())
        for (QAction* action : menu->actions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
                action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
}

CMDIChildWnd::~CMDIChildWnd() = default;

// CView declares no Q_OBJECT, so qobject_cast cannot pick it out. The result is null for an empty
// frame or one holding another kind of widget.
CView* CMDIChildWnd::GetActiveView() const { return dynamic_cast<CView*>(widget()); }

// QMdiSubWindow becomes the parent of the widget, so the view is deleted with the frame.
void CMDIChildWnd::SetView(CView* view) { setWidget(view); }

CDocument* CMDIChildWnd::GetActiveDocument() const
{
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CMDIChildWnd::ActivateFrame()
{
    if (isMinimized()) showNormal();
    if (isHidden()) show();
    if (QMdiArea* area = mdiArea()) {
        area->setActiveSubWindow(this);
    } else {
        // Without an MDI area the frame is a window of its own and has to be raised and activated
        // directly.
        raise();
        activateWindow();
    }
}

void CMDIChildWnd::closeEvent(QCloseEvent* event)
{
    // The last frame of a document takes the document with it.
    CDocument* document = GetActiveDocument();
    if (document) {
        // With two frames on a document, closing the first counts 1 and takes the plain Qt close
        // below; closing the second counts 0 and closes the document.
        int framesLeft = 0;
        for (CView* view : document->GetViews())
            if (view->GetParentFrame() != this) ++framesLeft;
        if (framesLeft == 0) {
            event->accept();
            // The old value is put back instead of null, so that a close nested inside another
            // frame's close event leaves the outer frame marked. The mark makes OnCloseDocument
            // postpone deleting this frame; the document itself is gone after the call.
            QWidget* previous = g_closingFrame;
            g_closingFrame = this;
            document->OnCloseDocument();
            g_closingFrame = previous;
            return;
        }
    }
    QMdiSubWindow::closeEvent(event);
}

// ---- CDocTemplate ----

CDocTemplate::CDocTemplate(UINT resourceId, const CString& docStrings, DocumentFactory document, FrameFactory frame,
                           ViewFactory view)
    : m_nResourceId(resourceId), m_docStrings(docStrings), m_makeDocument(std::move(document)),
      m_makeFrame(std::move(frame)), m_makeView(std::move(view))
{}

// Destroying m_documents alone would delete the documents but leave their frames standing.
CDocTemplate::~CDocTemplate() { CloseAllDocuments(); }

BOOL CDocTemplate::GetDocString(CString& out, DocStringIndex index) const
{
    out.Empty();
    int start = 0;
    // Each pass moves start just past the next separator. For "\nPic\nPicture" and docName (1),
    // the separator at 0 makes start 1, the next one is at 4, and Mid(1, 3) gives "Pic". The last
    // field has no separator after it and runs to the end.
    for (int field = 0; field < index; ++field) {
        start = m_docStrings.Find('\n', start);
        if (start < 0) return FALSE;
        ++start;
    }
    const int end = m_docStrings.Find('\n', start);
    out = end < 0 ? m_docStrings.Mid(start) : m_docStrings.Mid(start, end - start);
    return !out.IsEmpty();
}

CDocument* CDocTemplate::CreateNewDocument()
{
    if (!m_makeDocument) return nullptr;
    CDocument* document = m_makeDocument();
    AddDocument(document);
    return document;
}

void CDocTemplate::AddDocument(CDocument* document)
{
    // A document that already has a template is left alone, so two lists can never own the same
    // one.
    if (!document || document->m_pDocTemplate) return;
    document->m_pDocTemplate = this;
    m_documents.emplace_back(document);
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* document)
{
    if (!m_makeFrame) return nullptr;
    CMDIChildWnd* frame = m_makeFrame();
    if (!frame) return nullptr;
    if (m_makeView)
        if (CView* view = m_makeView()) {
            frame->SetView(view);
            // This ties the frame to the document: SetTitle and OnCloseDocument find frames only
            // through the attached views.
            if (document) document->AddView(view);
        }
    if (QMdiArea* area = AfxGetMainMdiArea()) area->addSubWindow(frame);
    // A document's title is its file's name, or a name of the program's own.
    if (document) frame->setWindowTitle(ToQPath(document->GetTitle()));
    return frame;
}

void CDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument* /*document*/, BOOL makeVisible)
{
    if (!frame) return;
    if (CView* view = frame->GetActiveView()) view->OnInitialUpdate();
    if (makeVisible) frame->show();
}

CDocument* CDocTemplate::OpenDocumentFile(const char* path, BOOL makeVisible)
{
    CDocument* document = CreateNewDocument();
    if (!document) return nullptr;
    CMDIChildWnd* frame = CreateNewFrame(document);
    const CString name(path);
    BOOL ok;
    if (name.IsEmpty()) {
        CString title;
        GetDocString(title, docName);
        // The digit is fixed: a document name "Pic" always gives "Pic1". The title is set before
        // OnNewDocument, so an override can still replace it.
        document->SetTitle(title.IsEmpty() ? CString("Untitled") : title + "1");
        ok = document->OnNewDocument();
    } else {
        ok = document->OnOpenDocument(name);
        // Set only after a successful read, so a file that failed to open does not enter the
        // recent-file list.
        if (ok) document->SetPathName(name);
    }
    if (!ok) {
        document->OnCloseDocument();
        return nullptr;
    }
    InitialUpdateFrame(frame, document, makeVisible);
    return document;
}

void CDocTemplate::RemoveDocument(CDocument* document)
{
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [document](const std::unique_ptr<CDocument>& d) { return d.get() == document; });
    if (it == m_documents.end()) return;
    // Ownership leaves the list first and the document dies when owned goes out of scope, so its
    // destructor runs with m_documents already consistent.
    std::unique_ptr<CDocument> owned = std::move(*it);
    m_documents.erase(it);
}

void CDocTemplate::CloseAllDocuments()
{
    // Ends because each close takes its document off the list through RemoveDocument. An override
    // of OnCloseDocument must therefore call the base version.
    while (!m_documents.empty())
        m_documents.back()->OnCloseDocument();
}
