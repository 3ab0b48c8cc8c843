#pragma once
// The child frame of the scan data window: it remembers where it was, in what
// state and whether it was shown (section "Settings", keys "Child<n>" + "View",
// "Left", "Top", "Right", "Bottom", "State", n counting the frames alive), and
// closing it only hides it, so the one scan data window lives as long as the
// program. Moves and sizes are recorded only after its first showing, so the
// places it passes through while being made are not kept.
#include <QRect>

#include "framework/CString.h"
#include "framework/Types.h"
#include "framework/qt/DocTemplate.h"

class CStickyChildWnd : public CMDIChildWnd {
public:
    // Window show commands as stored.
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;
    static constexpr int kNotStored = -1000;

    explicit CStickyChildWnd(QWidget* parent = nullptr);
    ~CStickyChildWnd() override;

    // Once, after the document is made: shown as stored (or not), the view's
    // initial update, then tracking on.
    void InitialShow();
    void SetVisible(BOOL show);
    BOOL IsShown() const { return m_bShown; }

    int m_bShown = 1;
    QRect m_rcRestored;
    int m_nShowCmd = kShowNormal;
    CString m_strKey;
    int m_bTracking = FALSE;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowStored();
    void Track();
};
