#include "imageview/ImgView.h"

#include <QPainter>

#include "framework/CRect.h"
#include "imageview/DibDoc.h"
#include "imaging/Dib.h"

namespace {

// The size of a window whose picture is empty.
constexpr QSize kEmptySize(160, 120);

}  // namespace

CImgView::CImgView(QWidget* parent) : CView(parent) { setAutoFillBackground(true); }

CDibDoc* CImgView::GetDocument() const { return dynamic_cast<CDibDoc*>(CView::GetDocument()); }

QSize CImgView::sizeHint() const {
    CDibDoc* document = GetDocument();
    CDib* dib = document ? document->GetDib() : nullptr;
    if (!dib || dib->IsEmpty()) return kEmptySize;
    const CSize size = dib->GetSize();
    return QSize(size.cx, size.cy);
}

void CImgView::OnInitialUpdate() { OnUpdate(nullptr); }

void CImgView::OnUpdate(CView* /*sender*/) {
    updateGeometry();
    update();
}

void CImgView::paintEvent(QPaintEvent* /*event*/) {
    CDibDoc* document = GetDocument();
    CDib* dib = document ? document->GetDib() : nullptr;
    if (!dib || dib->IsEmpty()) return;
    QPainter painter(this);
    CRect at(0, 0, 0, 0);
    dib->Draw(&painter, &at, 1.0, FALSE, FALSE);
}

bool CImgView::OnCmdMsg(UINT id) {
    CDibDoc* document = GetDocument();
    return document && document->OnCmdMsg(id);
}

bool CImgView::OnUpdateCmdUI(CCmdUI* ui) {
    CDibDoc* document = GetDocument();
    return document && document->OnUpdateCmdUI(ui);
}

bool CImgView::HasCommandHandler(UINT id) const {
    CDibDoc* document = GetDocument();
    return document && document->HasCommandHandler(id);
}
