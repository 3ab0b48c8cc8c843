#pragma once
// The image display control: a window that shows one picture file stretched
// to its own size, the aspect ratio not kept. Its one child, the image control
// "JPEGImageCtrl", always covers it. Hosts call DisplayFile through the
// automation interface (kDispIdDisplayFile).
#include <QWidget>

#include "framework/qt/OleControl.h"

class QLabel;

class ImgPaneCtrl : public QWidget, public IOleDispatch {
    Q_OBJECT
    Q_INTERFACES(IOleDispatch)

public:
    // Where the control's failures say they come from.
    static constexpr char kErrorSource[] = "ImgPaneProject";
    // The picture loader's codes and texts.
    static constexpr HRESULT CTL_E_FILENOTFOUND = static_cast<HRESULT>(0x800A0035);
    static constexpr HRESULT CTL_E_PERMISSIONDENIED = static_cast<HRESULT>(0x800A0046);
    static constexpr HRESULT CTL_E_INVALIDPICTURE = static_cast<HRESULT>(0x800A01E1);

    explicit ImgPaneCtrl(QWidget* parent = nullptr);
    ~ImgPaneCtrl() override;

    // Shows the picture in the file (any format Qt's image readers know). A
    // file that is missing, unreadable or no picture gives DISP_E_EXCEPTION
    // with the loader's code and text in error, and the picture shown before stays.
    HRESULT DisplayFile(const QString& fileName, CDispatchError* error);

    HRESULT Invoke(DISPID id, uint16_t flags, QVariantList& args, QVariant* result, CDispatchError* error) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The image control takes the control's width and height.
    void Resize();

    QLabel* m_pImage;
};
