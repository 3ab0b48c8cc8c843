// Compiling the source box with the script library, and test runs of a
// compiled image on the sample data. Each command opens and closes its own
// session of the library.
#include <QCheckBox>

#include <vector>

#include "framework/qt/MessageBox.h"
#include "scriptvm/VLTL.h"
#include "workbench/ScriptDeveloperDlg.h"
#include "workbench/ScriptTestCallbacks.h"
#include "workbench/ScriptTestRun.h"
#include "workbench/ScriptText.h"
#include "workbench/ScriptWorkbenchFiles.h"

namespace {

CString AsText(const HSTRING& bytes)
{
    return CString(reinterpret_cast<const char*>(bytes.Buffer), static_cast<int>(bytes.Length));
}

// A size call, then a copy of that many characters and the terminator.
CString FetchWide(int (*size)(int*), int (*copy)(char16_t*))
{
    // The length excludes the terminator: for 5 characters the buffer holds 6, all zero
    // beforehand. A failed or negative size gives empty text.
    int length = 0;
    if (!size(&length) || length < 0) return CString();
    std::vector<char16_t> text(static_cast<size_t>(length) + 1, 0);
    if (!copy(text.data())) return CString();
    return NarrowScriptText(text.data(), static_cast<unsigned>(length));
}

}  // namespace

// All results are read while the session is open and copied into the caller's buffers. Each output
// pointer may be null. On failure image is left unwritten, on success error is, so the return
// value tells which one to use.
bool CScriptDeveloperDlg::CompileSource(const CString& source, HSTRING* image, HSTRING* listing, HSTRING* error)
{
    const HSTRING bytes(reinterpret_cast<const unsigned char*>(static_cast<const char*>(source)),
                        static_cast<unsigned>(source.GetLength()), false, true, true);
    const HWSTRING wide = WidenScriptText(bytes);

    VLT_OpenKorvoCompilerSession();
    // The setting is made on every compile, in both directions, and a missing check box counts as
    // off.
    if (m_checkCompression && m_checkCompression->isChecked())
        VLT_TurnOnScriptCompression();
    else
        VLT_TurnOffScriptCompression();
    const bool compiled = VLT_KorvoCompile(wide.Buffer) > 0;

    const CString listingText = FetchWide(VLT_GetSizeOfKorvoListing, VLT_GetKorvoListing);
    if (listing) listing->Copy(listingText, static_cast<unsigned>(listingText.GetLength()));
    if (compiled) {
        int size = 0;
        VLT_GetSizeOfCompiledCode(&size);
        // The copy writes one zero byte past the image.
        std::vector<char> code(static_cast<size_t>(size > 0 ? size : 0) + 1, 0);
        VLT_GetCompiledCode(code.data());
        // The extra byte stays out of the image: a size of 300 reads into 301 bytes and copies
        // 300; a size of zero or less copies none.
        if (image) image->Copy(code.data(), static_cast<unsigned>(code.size() - 1));
    } else if (error) {
        const CString message =
            kCompilerError + FetchWide(VLT_GetSizeOfKorvoCompileErrorMessage, VLT_GetKorvoCompileErrorMessage);
        error->Copy(message, static_cast<unsigned>(message.GetLength()));
    }
    VLT_CloseKorvoCompilerSession();
    return compiled;
}

void CScriptDeveloperDlg::ShowListing(const HSTRING& listing)
{
    // The limit only grows: a listing of 5000 bytes wants 7048, and a box already at 64000 keeps
    // its limit.
    const int wanted = static_cast<int>(listing.Length) + kListingRoom;
    if (m_editListing.GetLimitText() < wanted) m_editListing.LimitText(wanted);
    m_editListing.SetWindowText(AsText(listing));
}

// The listing is shown for both outcomes; image is only usable when this returns true.
bool CScriptDeveloperDlg::CompileForCommand(HSTRING& image)
{
    HSTRING listing(1024, true), error(256, true);
    const bool compiled = CompileSource(m_editSource.GetWindowText(), &image, &listing, &error);
    if (!compiled) m_editResult.SetWindowText(AsText(error));
    ShowListing(listing);
    return compiled;
}

void CScriptDeveloperDlg::RunOnSample(const HSTRING& image)
{
    HSTRING sample(256, true);
    const CString text = m_editSample.GetWindowText();
    sample.Copy(text, static_cast<unsigned>(text.GetLength()));
    // Unescaping can change the length, so the sample is widened afterwards and the run takes its
    // length from the widened text.
    sample.BackslashUnescape();
    const HWSTRING wide = WidenScriptText(sample);
    // The 4 in the call below counts these characters without the terminator; the two must change
    // together.
    static const char16_t kSourceId[] = u"9]Z9";

    // The run object must exist before the processor starts, since the idle callback and the waits
    // find it through KeepGoing. It lives until the function returns, so its stop state can still
    // be read after the session closes.
    CScriptTestRun run(this);
    VLT_OpenKorvoProcessorSession();
    RegisterScriptTestCallbacks(&m_editResult);
    VLT_ProcessKorvoProgram(reinterpret_cast<const char*>(image.Buffer), static_cast<int>(image.Length), wide.Buffer,
                            static_cast<int>(wide.Length), kSourceId, 4);
    VLT_CloseKorvoProcessorSession();
    if (run.Stopped()) m_editResult.ReplaceSel(CScriptTestRun::kStoppedText, false);
}

void CScriptDeveloperDlg::OnTest()
{
    m_editResult.SetWindowText(CString());
    HSTRING image(1024, true);
    if (CompileForCommand(image)) RunOnSample(image);
}

void CScriptDeveloperDlg::OnTestFromFile()
{
    const CString path = PromptScriptFile(true, "KOX", kTestImageFileFilter);
    if (path.IsEmpty()) return;
    CString bytes, refusal;
    if (!ReadScriptImage(path, bytes, refusal)) {
        if (!refusal.IsEmpty()) AfxMessageBox(refusal, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The image with a zero byte after it, as the library reads images.
    HSTRING image(static_cast<unsigned>(bytes.GetLength()) + 1, true);
    image.Copy(bytes, static_cast<unsigned>(bytes.GetLength()));
    // Cleared only once the image is read, so a cancelled or refused file leaves the earlier
    // output.
    m_editResult.SetWindowText(CString());
    RunOnSample(image);
}

void CScriptDeveloperDlg::OnSaveBinary()
{
    m_editResult.SetWindowText(CString());
    HSTRING image(1024, true);
    // Compiling comes before the file prompt, so a source with errors never asks for a path.
    if (!CompileForCommand(image)) return;
    const CString path = PromptScriptFile(false, "KOX", kSaveImageFileFilter);
    if (!path.IsEmpty() && !WriteWholeFile(path, image.Buffer, image.Length))
        AfxMessageBox(CannotWriteText(path), MB_OK | MB_ICONEXCLAMATION);
}
