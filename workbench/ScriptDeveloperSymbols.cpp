// The developer window's symbol buttons: Program Active and Save To Symbol render a
// device command as a symbol instead of sending it.
#include "framework/qt/MessageBox.h"
#include "workbench/CommandSymbols.h"
#include "workbench/ScriptDeveloperDlg.h"
#include "workbench/StoreProgramDlg.h"
#include "workbench/SymbolRequests.h"

// Asks for the program name and symbol type first; Cancel renders nothing. The command text is
// passed as raw bytes with its length, and the local string owns them until the call returns.
void CScriptDeveloperDlg::OnProgramActive()
{
    CStoreProgramDlg store(true, true, true, false, ModalParent());
    if (store.DoModal() != IDOK) return;
    const CString command = ProgramActiveCommand(m_nMode, store.m_pszName);
    ShowCommandSymbol(store.m_bAztec, reinterpret_cast<const BYTE*>(static_cast<const char*>(command)),
                      command.GetLength());
}

void CScriptDeveloperDlg::OnSaveToSymbol()
{
    m_editResult.SetWindowText(CString());
    CStoreProgramDlg store(true, true, true, true, ModalParent());
    if (store.DoModal() != IDOK) return;
    // Compiling waits until the dialog is accepted, and a source that fails to compile ends here
    // with its error in the Result box.
    HSTRING image(1024, true);
    if (!CompileForCommand(image)) return;
    // The size follows the compiled image, 128 bytes more: a 500-byte image asks for 628.
    HSTRING contents(image.Length + 128, true);
    if (!ScriptStoreSymbolContents(m_nMode, store.m_pszName, store.m_nWorkgroup, store.m_bActive, image, contents)) {
        AfxMessageBox(store.m_bAztec ? kAztecSymbolFailed : kPdfSymbolFailed, MB_OK);
        return;
    }
    ShowCommandSymbol(store.m_bAztec, contents.Buffer, static_cast<int>(contents.Length));
}
