#pragma once
// The shell as it runs, against the device simulator on a pseudo-terminal: the
// application's port on the simulator, the main frame taking the port's
// notices and handing them to the parser, the image and scan templates, and
// the scan data window open. What the simulated device pushes or ships
// reaches the application's receivers and callbacks through the real layers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/MainFrame.h"
#include "app/ScanDataDoc.h"
#include "framework/qt/DocTemplate.h"
#include "framework/qt/MainWindow.h"
#include "imageview/DibDoc.h"
#include "imaging/Dib.h"
#include "tests/app/shell/ShellOnPty.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/ImageShipper.h"
#include "tools/devsim/SimTagCommands.h"
#include "tools/devsim/SimTaggedTransfer.h"

class ShellImagesOnPty : public ShellOnPty {
protected:
    void Start(const char* profileName = "matrix-115200")
    {
        devsim::Profile profile = devsim::Profile::LoadNamed(profileName);
        const long rate = profile.line.rate;
        StartSimulator(profile, "shellimages", [this](devsim::DeviceSimulator& sim) {
            m_transfer = std::make_unique<devsim::SimTaggedTransfer>(sim);
            m_commands = std::make_unique<devsim::SimTagCommands>(sim, *m_transfer);
        });
        OpenFrame(m_frame);
        if (HasFatalFailure()) return;
        App().RegisterDocTemplates();
        CString settings;
        App().m_serComm.FormatSettings(settings, rate, 'N', 8, 1);
        ASSERT_EQ(App().m_serComm.Open(settings, TRUE, FALSE, FALSE, FALSE), 0);
        ASSERT_NE(App().OpenScanDataWindow(), nullptr);
        App().m_serComm.StartNotification(m_frame.get());
    }

    void TearDown() override
    {
        if (m_app) {
            // The port first: its monitor must post nothing more to the frame.
            m_app->m_serComm.Close();
            delete m_app->m_pCommandCenter;
            m_app->m_pCommandCenter = nullptr;
            m_app->CloseAllDocuments();
        }
        AfxSetMainWnd(nullptr);
        m_frame.reset();
        ShellOnPty::TearDown();
    }
    void ReleaseSimulatorSides() override
    {
        m_commands.reset();
        m_transfer.reset();
    }

    // Runs the event loop until done() holds or limitMs have passed.
    static bool Until(const std::function<bool()>& done, int limitMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limitMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }
    // Lets the program run for ms (to see that nothing more happens).
    static void Settle(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
    }

    std::vector<CDocument*> Documents(CDocTemplate* docTemplate) const
    {
        std::vector<CDocument*> out;
        if (docTemplate)
            for (const auto& document : docTemplate->GetDocuments())
                out.push_back(document.get());
        return out;
    }
    size_t Bitmaps() const { return Documents(m_app->m_pBitmapTemplate).size(); }
    size_t Tdxs() const { return Documents(m_app->m_pTdxTemplate).size(); }
    CDibDoc* Bitmap(size_t i) const { return dynamic_cast<CDibDoc*>(Documents(m_app->m_pBitmapTemplate).at(i)); }

    std::string ScanText() const
    {
        auto* document = dynamic_cast<CScanDataDoc*>(m_app->m_pScanTemplate->GetFirstDocument());
        return document ? std::string(static_cast<const char*>(document->m_strText), document->m_strText.GetLength())
                        : std::string();
    }
    std::string StatusText() const { return std::string(m_frame->MessageText()); }

    static std::vector<uint8_t> GrayPixels(CDib* dib)
    {
        const CSize size = dib->GetSize();
        std::vector<uint8_t> out(size_t(size.cx) * size_t(size.cy));
        dib->GetGrayPixels(out.data());
        return out;
    }
    // A grey picture whose 1-bit form has no lone white pixel first (the
    // run-length coding cannot carry one).
    static devsim::Picture Pattern(int width, int height)
    {
        devsim::Picture p{width, height, std::vector<uint8_t>(size_t(width) * height)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p.pixels[size_t(y) * width + x] = uint8_t((x * 7 + y * 13 + (x * y) % 17) & 0xFF);
        p.pixels[0] = p.pixels[1] = 0;
        return p;
    }
    static std::vector<uint8_t> BlackWhite(const devsim::Picture& p)
    {
        std::vector<uint8_t> out = p.pixels;
        for (uint8_t& v : out)
            v = v >= 128 ? 255 : 0;
        return out;
    }

    std::unique_ptr<devsim::SimTaggedTransfer> m_transfer;
    std::unique_ptr<devsim::SimTagCommands> m_commands;
    std::unique_ptr<CMainFrame> m_frame;
};
