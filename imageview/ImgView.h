#pragma once
// The view of the image documents: the picture at its own size from the
// window's top-left corner. While it is active it is first on the frame's
// command route and hands the document's commands on to it.
#include <QSize>

#include "framework/qt/CmdTarget.h"
#include "framework/qt/DocTemplate.h"

class CDibDoc;

class CImgView : public CView, public CCmdTarget {
public:
    explicit CImgView(QWidget* parent = nullptr);

    CDibDoc* GetDocument() const;
    // The picture's size, so that a new window fits it.
    QSize sizeHint() const override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* sender) override;

    bool OnCmdMsg(UINT id) override;
    bool OnUpdateCmdUI(CCmdUI* ui) override;
    bool HasCommandHandler(UINT id) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
