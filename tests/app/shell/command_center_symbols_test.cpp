// The Command Center's symbol buttons: the typed command as an Aztec symbol, as
// large as the encoder made it, that zxing-cpp reads back, and a clone request
// that the device does not answer.
#include <QComboBox>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "app/CommandCenterDlg.h"
#include "framework/qt/MessageBox.h"
#include "imaging/Dib.h"
#include "tests/app/shell/InputOnPty.h"
#include "tests/framework/qt/QtTestMain.h"
#include "tests/outside/bullseye32/AztecReadBack.h"
#include "workbench/SymbolRequests.h"

namespace {

// Checks the symbol buttons by standing in for the place where a symbol would be shown. The opener
// set for each test keeps every picture it is handed in a vector; a test clicks a button, decodes
// the newest picture back to text and compares that with the command. Message boxes are recorded
// beside it, so a refusal can be told from a symbol. The last test clears the opener before it
// makes the dialog, and finds the buttons disabled.
class CommandCenterSymbols : public InputOnPty {
protected:
    void SetUp() override
    {
        InputOnPty::SetUp();
        SetSymbolDocumentOpener([this](std::unique_ptr<CDib> dib) {
            shown.push_back(std::move(dib));
            return true;
        });
    }
    void TearDown() override
    {
        // The opener holds a pointer to this fixture, so it has to go before the fixture does;
        // left in place, it would push into a destroyed vector.
        SetSymbolDocumentOpener({});
        InputOnPty::TearDown();
    }
    CCommandCenterDlg& Open()
    {
        m_app->m_pCommandCenter = new CCommandCenterDlg;
        return *static_cast<CCommandCenterDlg*>(m_app->m_pCommandCenter);
    }
    static void Click(CCommandCenterDlg& dialog, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
    std::string ReadLast()
    {
        EXPECT_FALSE(shown.empty());
        // EXPECT does not end the function, and back() on an empty vector is undefined.
        if (shown.empty()) return {};
        const CDib& dib = *shown.back();
        // The reader asks pixel by pixel: pure black is dark, any other colour counts as light.
        const auto read = aztectest::ReadAztec(dib.GetSize().cx, dib.GetSize().cy, [&](int x, int y) {
            return dib.GetPixel(CPoint(x, y)) == RGB(0, 0, 0);
        });
        EXPECT_TRUE(read.has_value());
        return read.value_or("");
    }
    std::vector<std::unique_ptr<CDib>> shown;
    MessageBoxRecorder boxes;
};

TEST_F(CommandCenterSymbols, TheCommandsSymbolHoldsItWithTheTerminatorRule)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    // A command without an ending gets a ".", one that ends in "!" or "." stays as typed, and an
    // empty box still gives a symbol, holding just ".".
    const struct {
        const char* typed;
        const char* encoded;
    } cases[] = {{"BEPLVL3", "BEPLVL3."}, {"BEPLVL3!", "BEPLVL3!"}, {"REV?.", "REV?."}, {"", "."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialog.CommandBox()->setEditText(QString::fromLatin1(c.typed));
        Click(dialog, CCommandCenterDlg::IDC_COMMAND_BARCODE);
        EXPECT_EQ(ReadLast(), c.encoded);
        // The picture is the encoder's symbol, no wider.
        const auto [width, height] = aztectest::EncodedAztecSize(c.encoded, 3);
        EXPECT_EQ(shown.back()->GetSize(), CSize(width, height));
        EXPECT_EQ(std::string(dialog.m_strCommand), c.encoded);
    }
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(CommandCenterSymbols, ADeviceThatDoesNotAnswerGivesNoCloneSymbol)
{
    Start();
    CCommandCenterDlg& dialog = Open();
    // Stopped only after the dialog is made, so it is the clone request itself that goes
    // unanswered.
    m_sim->Stop();
    Click(dialog, CCommandCenterDlg::IDC_CLONE_BARCODE);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(boxes.Texts(), (std::vector<CString>{CCommandCenterDlg::kNoSettings}));
}

TEST_F(CommandCenterSymbols, TheButtonsWaitForSomewhereToShowASymbol)
{
    Start();
    SetSymbolDocumentOpener({});
    CCommandCenterDlg& dialog = Open();
    for (int id : {CCommandCenterDlg::IDC_COMMAND_BARCODE, CCommandCenterDlg::IDC_CLONE_BARCODE})
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
}

}  // namespace
