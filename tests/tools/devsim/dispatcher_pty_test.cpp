// The host's dispatcher and tagged services against the simulated device over
// a real pseudo-terminal: what the services send arrives in the device and
// restores to the bytes sent; what the device starts reaches the host's sinks
// and is answered; a flash image written and read back is the same.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "devcomm/Callbacks.h"
#include "devcomm/HCommandHandler.h"
#include "devcomm/TagCommands.h"
#include "devcomm/TagDispatcher.h"
#include "devcomm/WireConstants.h"
#include "strings/HString.h"
#include "tests/tools/devsim/PtyLink.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimHModem.h"
#include "tools/devsim/SimTagCommands.h"
#include "tools/devsim/SimTaggedTransfer.h"

using namespace std::chrono_literals;
using devsim::DeviceSimulator;
using devsim::Profile;
using devsim::SimHModem;
using devsim::TagItems;

namespace {

// Takes Length bytes rather than stopping at a zero byte, so binary payloads compare in full.
std::string Bytes(const HSTRING& s) { return {reinterpret_cast<const char*>(s.Buffer), s.Length}; }

// The length is passed explicitly, so zero bytes inside a binary sample count as data and do not
// end the string.
HSTRING Text(const std::string& s)
{
    return HSTRING(reinterpret_cast<const unsigned char*>(s.data()), static_cast<unsigned>(s.size()), true, false,
                   false);
}

// The same length and seed give the same bytes on each run, so a failure can be repeated. Values
// run from 0 to 69 (199 / 3 = 66, plus up to 3 of noise), a range that includes zero, CR and SYN,
// so the payload can hold bytes the framing also uses.
std::string Sample(size_t length, uint32_t seed)
{
    std::string out(length, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned 32-bit arithmetic wraps by definition. The noise below comes from the top two
        // bits because the low bits of such a generator repeat after a short period.
        state = state * 1664525u + 1013904223u;
        // At i = 10 the ramp gives 10 / 3 = 3, so the byte lies between 3 and 6.
        out[i] = static_cast<char>(((i % 200) / 3 + (state >> 30)) & 0xFF);
    }
    return out;
}

// Wakes the device with the status frame before a block transfer, as the
// command handler does, and reads its four-byte answer.
struct Waker : HCOMMAND_HANDLER {
    explicit Waker(HCOMM* link) : Link(link) {}
    bool WakeupDevice() override
    {
        // Counted before the write, so an attempt that fails counts too.
        ++Wakeups;
        // The array has no terminating zero, which is why the write below states its length of
        // three.
        const char frame[] = {char(wire::SYN), char(wire::frame::Wakeup), char(wire::CR)};
        if (!Link->Write(frame, 3)) return false;
        HSTRING answer(8, true);
        Link->Read(&answer, 4, 1000);
        // The length is tested first, so the first byte is examined only when the whole answer
        // came. A short answer counts as a failed wake-up.
        return answer.Length == 4 && answer.Buffer[0] == wire::ACK;
    }
    // Not owned. Bench declares its link before its waker, so the link outlives this pointer.
    HCOMM* Link;
    int Wakeups = 0;
};

// One object serves three sink interfaces. The strings keep a copy of the last delivery, so they
// stay valid after the callback returns and a later delivery overwrites them; triggers adds up
// instead.
struct Sinks final : HREADER_MESSAGE_SINK, HREADER_EVENT_SINK, HCODE_TRANSFER_SINK {
    std::string decoded;
    std::string bootCode;
    std::string flashImage;
    int triggers = 0;
    void DecodeResultReceived(int*, std::span<char>, HTAG_DECODE_RESULT* c) override { decoded = Bytes(c->Data); }
    void TriggerEvent(int) override { ++triggers; }
    void BootCodeReceived(int*, std::span<char>, HTAG_CODE_IMAGE* c) override { bootCode = Bytes(c->Data); }
    void FlashImageReceived(int*, std::span<char>, HTAG_CODE_IMAGE* c) override { flashImage = Bytes(c->Data); }
};

// The member order matters: members are built from top to bottom and destroyed in reverse. The
// device side is attached to the simulator before it starts, and the dispatcher goes first at the
// end, while the link, waker and sinks it points to still exist.
struct Bench {
    DeviceSimulator sim{Profile::LoadNamed("matrix-115200")};
    devsim::SimTaggedTransfer tagged{sim};
    devsim::SimTagCommands device{sim, tagged};
    // The comma operator runs Start first, drops its result and hands HostPath to the link, so the
    // path is asked for after the simulator has started.
    PtyLink link{(sim.Start(), sim.HostPath())};
    Waker waker{&link};
    Sinks sinks;
    HTAG_COMMAND_DISPATCHER dispatcher{&link,   &link,   &waker, nullptr, &sinks, nullptr,
                                       nullptr, nullptr, &sinks, nullptr, &sinks};
    // The dispatcher writes its message here, also when DispatchNext runs on another thread. A
    // test should read it after that thread's future has been collected.
    char text[128] = {};

    // What the application's parser does: wait for SYN 0xFE, then dispatch.
    int DispatchNext(std::chrono::milliseconds wait = 10000ms)
    {
        // The limit covers the search for a frame. It is checked between reads, so time spent
        // inside DispatchString does not count against it.
        const auto end = std::chrono::steady_clock::now() + wait;
        unsigned char previous = 0;
        while (std::chrono::steady_clock::now() < end) {
            HSTRING one(4, true);
            link.Read(&one, 1, 100);
            // An empty read leaves the previous byte as it was, so SYN and 0xFE still pair up when
            // a pause falls between them.
            if (one.Length == 0) continue;
            if (previous == wire::SYN && one.Buffer[0] == wire::frame::Tagged)
                return dispatcher.DispatchString(text, "\x16\xFE");
            // The search is a sliding window of two bytes. In 06 16 FE the 06 is dropped, and 16
            // followed by FE starts the dispatch.
            previous = one.Buffer[0];
        }
        // Tells the caller that no tagged frame began within the limit.
        return -1;
    }
};

TEST(DispatcherPty, AnImageByProtocol3RestoresInTheDevice)
{
    Bench bench;
    ASSERT_TRUE(bench.link.Ok());
    const std::string pixels = Sample(64 * 48, 3);
    HSTRING image = Text(pixels);
    ASSERT_TRUE(bench.dispatcher.SendImage("IMGSHP", &image, 64, 48, bench.text, 3, 5)) << bench.text;
    auto arrived = bench.device.WaitForHost("IMGSHP", 10s);
    // The result is dereferenced from here on, so a command that never arrived has to end the
    // test.
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->protocol, 3);
    EXPECT_TRUE(arrived->transfer.ok) << arrived->transfer.error;
    EXPECT_EQ(arrived->transfer.method, 7);
    const TagItems items = devsim::ReadTagItems(arrived->body);
    ASSERT_TRUE(items.ok);
    // The items carry the last index and not the size: 64 becomes 63, and 48 becomes 47 in the
    // next check.
    EXPECT_EQ(items.Number("R"), 63);
    EXPECT_EQ(items.Number("B"), 47);
    EXPECT_EQ(items.Number("F"), 5);
    EXPECT_EQ(items.payload, pixels);
    EXPECT_EQ(SimHModem::Crc16(items.payload), SimHModem::Crc16(pixels));
    EXPECT_GE(bench.waker.Wakeups, 1);
}

TEST(DispatcherPty, AScriptByProtocol5RestoresInTheDevice)
{
    Bench bench;
    const std::string program = Sample(5000, 5);
    HSTRING image = Text(program);
    ASSERT_TRUE(bench.dispatcher.SendMainScript("DEMO", 2, &image, bench.text, 5, 1)) << bench.text;
    auto arrived = bench.device.WaitForHost("KSLSMS", 10s);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->transfer.method, 6);
    const TagItems items = devsim::ReadTagItems(arrived->body);
    ASSERT_TRUE(items.ok);
    // The name, the 2 and the 1 given to SendMainScript come back as the items FILE, WG and DEF.
    EXPECT_EQ(items.Text("FILE"), "DEMO");
    EXPECT_EQ(items.Number("WG"), 2);
    EXPECT_EQ(items.Number("DEF"), 1);
    EXPECT_EQ(items.payload, program);
}

TEST(DispatcherPty, AFlashImageWrittenAndReadBackIsTheSame)
{
    Bench bench;
    const std::string flash = Sample(20000, 9);
    HSTRING image = Text(flash);
    ASSERT_TRUE(bench.dispatcher.WriteFlashImage(&image, bench.text, 4, 0, false, true, 0, "FLSSTO",
                                                 wire::agreed::FlashImageGuard, false, false, false, false, false))
        << bench.text;
    // The device's copy is examined after the command has arrived there; the host's return alone
    // does not show that.
    ASSERT_TRUE(bench.device.WaitForHost("FLSSTO", 10s));
    EXPECT_EQ(bench.device.Flash(), flash);
    EXPECT_TRUE(bench.device.FlashCrcMatched());

    ASSERT_TRUE(bench.dispatcher.ReadFlashImage(bench.text, 4, ~0u, ~0u, false, true, 0, "FLSRET",
                                                wire::agreed::FlashImageGuard))
        << bench.text;
    // The device answers through its own pass of the handshake.
    EXPECT_EQ(bench.DispatchNext(), wire::status::Success) << bench.text;
    // The read takes three dispatches in a fixed order. The state is checked between the second
    // and the third, and the image is compared after the last.
    EXPECT_EQ(bench.DispatchNext(), wire::status::Success) << bench.text;
    EXPECT_EQ(bench.dispatcher.FlashImageState(), 2);
    EXPECT_EQ(bench.DispatchNext(), wire::status::Success) << bench.text;
    // Waits for the device's side of the exchange to finish as well, since the host's last status
    // says nothing about it.
    EXPECT_TRUE(bench.device.WaitForFlashAnswer(5s));
    EXPECT_EQ(bench.sinks.flashImage, flash);
}

TEST(DispatcherPty, DeviceCommandsAreAcknowledgedAndAnswered)
{
    Bench bench;
    // With PRSPREQ the host answers ACK; a command it cannot parse, NAK.
    auto host = std::async(std::launch::async, [&] { return bench.DispatchNext(); });
    // Start hands back the host's answer, so the host has to be dispatching on another thread in
    // the meantime.
    auto answer = bench.device.Start("DECRES", devsim::TextItem("Q", "CID"), "0123456789", 2, true);
    EXPECT_EQ(host.get(), wire::status::Success);
    EXPECT_EQ(answer, wire::ACK);
    // Read after host.get(), which makes what the other thread wrote to the sinks visible here.
    EXPECT_EQ(bench.sinks.decoded, "0123456789");

    host = std::async(std::launch::async, [&] { return bench.DispatchNext(); });
    // The opening quote has no partner, so the items cannot be parsed and the host must refuse the
    // command.
    answer = bench.device.Start("DECRES", "\"unterminated", "x", 2, true);
    EXPECT_FALSE(wire::status::IsAccepted(host.get()));
    EXPECT_EQ(answer, wire::NAK);

    // Without it, nothing comes back.
    host = std::async(std::launch::async, [&] { return bench.DispatchNext(); });
    answer = bench.device.Start("TRGEVT", devsim::NumberItem(1, "T"), "", 2, false);
    EXPECT_EQ(host.get(), wire::status::Success);
    // Exactly one trigger also shows that the two DECRES commands before it did not reach this
    // sink.
    EXPECT_EQ(bench.sinks.triggers, 1);

    // A request is answered with its reply, here by block transfer.
    host = std::async(std::launch::async, [&] { return bench.DispatchNext(); });
    bench.device.Start("APPRET", devsim::TextItem("app.bin", "FILE"), "", 2, true);
    EXPECT_EQ(host.get(), wire::status::Success) << bench.text;
    auto reply = bench.device.WaitForHost("APPCOD", 10s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(devsim::ReadTagItems(reply->body).Text("FILE"), "app.bin");
}

TEST(DispatcherPty, TheDevicePlaysTheBootCodeHandshake)
{
    Bench bench;
    const std::string code = Sample(3000, 1);
    // The lambda uses bench by reference. The future is declared after bench and its destructor
    // waits for the thread, so the thread ends before bench is destroyed, even on an early exit.
    // The third dispatch supplies the result.
    auto host = std::async(std::launch::async, [&] {
        int last = 0;
        for (int i = 0; i < 3; ++i)
            last = bench.DispatchNext();
        return last;
    });
    bench.device.PlayBootCodeStore(code, 4);
    EXPECT_EQ(host.get(), wire::status::Success) << bench.text;
    EXPECT_EQ(bench.sinks.bootCode, code);
}

}  // namespace
