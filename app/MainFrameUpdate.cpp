// The frame's update rules: what each item shows, read from the settings and
// the command handler's cached answers, never from the device itself.
#include <QFileInfo>

#include "app/MainFrame.h"
#include "framework/gui/Clipboard.h"
#include "framework/gui/QtText.h"
#include "imageview/ImgView.h"
#include "imaging/Dib.h"
#include "services/MessagePump.h"

using namespace orv::res;

namespace {

bool ExecutableExists(const CString& path) { return !path.IsEmpty() && QFileInfo::exists(ToQPath(path)); }

bool ClipboardHoldsBitmap()
{
    // A clipboard that cannot be opened counts as holding no bitmap, which disables Paste; its
    // data is asked for only after a successful open.
    CClipboard clipboard;
    return clipboard.Open() && ClipboardHoldsDib(clipboard.Data());
}

}  // namespace

// Acts only for users without the advanced privilege. It never enables anything and does not tell
// what it did, so callers repeat the test before they call Enable.
void CMainFrame::RemoveAdvancedItem(CCmdUI* ui, const MainFrameValues& v, bool* presenceFlag)
{
    if (v.advancedUserPrivileges != 0) return;
    // Some callers keep a member that records whether the item is still there; the others pass
    // null. The flag is only ever cleared here.
    if (presenceFlag) *presenceFlag = false;
    ui->RemoveFromMenu(true);
}

void CMainFrame::UpdateRule(CCmdUI* ui, const MainFrameValues& v)
{
    // Image shipping and matrix commands are cached answers; asking for them
    // still clears the abort byte, as every question to the handler does.
    auto imageShip = [&] {
        g_bEscapeAbort = 0;
        return v.imageShip;
    };
    auto matrix = [&] {
        g_bEscapeAbort = 0;
        return v.matrixCommands;
    };
    // Needs both the open port and a device object; the snapshot rules use it to decide whether
    // the armed state counts.
    const bool connected = v.portOpen && v.deviceExists;

    switch (ui->m_nID) {
    case ID_ADVANCED_PREFERENCES:
        if (v.advancedUserPrivileges == 0)
            ui->RemoveFromMenu(false);
        else
            ui->Enable(true);
        break;
    case ID_PASTE_IMAGE: ui->Enable(ClipboardHoldsBitmap()); break;
    case ID_SELECT_ALL: break;  // an empty rule: the item stays as it is, enabled
    case ID_HOLD_POWER:
    case ID_REMOVE_POWER_HOLD: ui->Enable(imageShip() || matrix()); break;
    case ID_SNAPSHOT:
        // Two steps: image shipping decides first, and the armed state refines it only while
        // connected. With a capture armed, Snapshot is off and Cancel Snapshot on; without one,
        // the reverse. When not connected, both follow image shipping alone.
        ui->Enable(imageShip());
        if (ui->Enabled() && connected) ui->Enable(!v.captureArmed);
        break;
    case ID_CANCEL_SNAPSHOT:
        ui->Enable(imageShip());
        if (ui->Enabled() && connected) ui->Enable(v.captureArmed);
        break;
    case ID_FULL_RESOLUTION:
    case ID_HALF_RESOLUTION:
    case ID_QUARTER_RESOLUTION: {
        const int resolution = ui->m_nID == ID_FULL_RESOLUTION ? 1 : ui->m_nID == ID_HALF_RESOLUTION ? 2 : 4;
        ui->Enable(imageShip());
        ui->SetCheck(v.resolution == resolution);
        break;
    }
    case ID_ENTIRE_IMAGE_REGION: {
        ui->Enable(imageShip());
        // With the port closed, the text and check mark are not touched and keep what they last
        // showed.
        if (v.portOpen) {
            CString text;
            text.Format("Entire Image Region (%d x %d)", v.maxImageWidth, v.maxImageHeight);
            ui->SetText(text);
            ui->SetCheck(v.dumpLeft == 0);
        }
        break;
    }
    case ID_LARGE_CENTER_REGION: {
        ui->Enable(imageShip());
        if (v.portOpen) {
            // Multiplying before dividing matters in integer arithmetic, as 3 / 4 alone would be
            // 0. A maximum of 1280 x 1024 gives 960 x 768.
            const int width = v.maxImageWidth * 3 / 4, height = v.maxImageHeight * 3 / 4;
            CString text;
            text.Format("Large Center Region (%d x %d)", width, height);
            ui->SetText(text);
            // A centred region of three quarters leaves an eighth of the maximum on each side,
            // which is a sixth of its own width: for 1280 the width is 960, and both (1280 - 960)
            // / 2 and 960 / 6 are 160.
            ui->SetCheck(v.dumpLeft == width / 6);
        }
        break;
    }
    case ID_GRAY_SCALE_IMAGE:
        ui->Enable(imageShip());
        ui->SetCheck(v.bits == 8);
        break;
    case ID_BLACK_WHITE_IMAGE:
        ui->Enable(imageShip());
        ui->SetCheck(v.bits == 1);
        break;
    case ID_USE_AIMER:
        ui->Enable(imageShip());
        ui->SetCheck(v.useAimer);
        break;
    case ID_PREVIEW_MODE:
        // Preview needs both abilities.
        if (imageShip() && matrix()) {
            ui->Enable(true);
            ui->SetCheck(v.previewMode);
        } else {
            // This rule acts as well as shows: updating the item ends a running preview once
            // either ability is gone. SwitchPreviewOff does nothing when no preview runs or the
            // device is still being identified, so repeated updates do no harm.
            SwitchPreviewOff();
            ui->SetCheck(false);
            ui->Enable(false);
        }
        break;
    case ID_LOAD_FIRMWARE_ROM:
    case ID_TRIGGER_ON:
    case ID_TRIGGER_OFF: ui->Enable(true); break;
    case ID_LOAD_FIRMWARE_RAM: ui->Enable(matrix()); break;
    case ID_SEND_IMAGE:
        RemoveAdvancedItem(ui, v, nullptr);
        // Tested again so that an item just removed is not enabled.
        if (v.advancedUserPrivileges != 0) ui->Enable(imageShip() && matrix());
        break;
    case ID_DOWNLOAD_BOOT_CODE:
        RemoveAdvancedItem(ui, v, nullptr);
        if (v.advancedUserPrivileges != 0) ui->Enable(matrix());
        break;
    case ID_FORCE_BOOT_MODE:
        RemoveAdvancedItem(ui, v, &m_bBootModeItemPresent);
        if (v.advancedUserPrivileges != 0) ui->Enable(true);
        break;
    case ID_CUSTOMER_DEFAULT:
        RemoveAdvancedItem(ui, v, &m_bCustomerDefaultItemPresent);
        if (v.advancedUserPrivileges != 0) ui->Enable(matrix());
        break;
    case ID_WRITE_FLASH_IMAGE:
    case ID_READ_FLASH_IMAGE:
        ui->RemoveFromMenu(true);  // whatever the settings
        break;
    case ID_FRAME_BUFFER_0:
    case ID_FRAME_BUFFER_1: ui->SetCheck(m_nFrameBuffer == (ui->m_nID == ID_FRAME_BUFFER_0 ? 0 : 1)); break;
    // Either program is enough, because OnSetmaster falls back from one to the other.
    case ID_SETMASTER: ui->Enable(ExecutableExists(v.setmasterExe) || ExecutableExists(v.legacySetmasterExe)); break;
    case ID_CODEWELL:
        if (ExecutableExists(v.codewellExe))
            ui->Enable(true);
        else
            ui->RemoveFromMenu(false);
        break;
    case ID_DECODE_IMAGE:
        ui->RemoveFromMenu(false);  // an image document that handles the item comes first
        break;
    case ID_TABRINE_DEVELOPER:
    case ID_MAIN_SCRIPT_DEVELOPER: {
        // A setting of 0 takes the item out altogether; any other value keeps it, enabled only for
        // a device with matrix commands.
        const int setting = ui->m_nID == ID_TABRINE_DEVELOPER ? v.tabrineScriptDeveloper : v.mainScriptDeveloper;
        if (setting == 0)
            ui->RemoveFromMenu(false);
        else
            ui->Enable(matrix());
        break;
    }
    case ID_SCRIPT_WINDOW: ui->Enable(true); break;
    default: break;
    }
}

void CMainFrame::UpdatePane(CCmdUI* ui, const MainFrameValues& v)
{
    ui->Enable(true);
    switch (ui->m_nID) {
    // The empty text clears the settings of a port that has since closed.
    case ID_INDICATOR_PORT: ui->SetText(v.portOpen ? v.portSettings : CString()); break;
    case ID_INDICATOR_CURSOR:
    case ID_INDICATOR_ZOOM:
    case ID_INDICATOR_COLOR: {
        // The cursor, zoom and colour of the image view the mouse last moved over.
        CString text;
        // Without a current view the text stays empty, and setting it below still clears the pane.
        // The zoom is a factor shown as a whole percentage, cut rather than rounded: 0.5 gives
        // "Zoom: 50%".
        if (const CImgView* view = m_pCurrentView) {
            if (ui->m_nID == ID_INDICATOR_CURSOR)
                text.Format("%d,%d", view->m_ptCursor.x, view->m_ptCursor.y);
            else if (ui->m_nID == ID_INDICATOR_ZOOM)
                text.Format("Zoom: %d%%", int(view->m_dZoom * 100));
            else
                text.Format("RGB=(%d,%d,%d)", GetRValue(view->m_crCursor), GetGValue(view->m_crCursor),
                            GetBValue(view->m_crCursor));
        }
        ui->SetText(text);
        break;
    }
    default: break;
    }
}
