// The host's tagged-command transfer against the simulated device over a real
// pseudo-terminal, in every data mode and both directions, with the device's
// own block transfer and its injected faults.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "tests/tools/devsim/PtyLink.h"
#include "devcomm/HComm.h"
#include "devcomm/HTag.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"
#include "strings/Crc16.h"
#include "strings/HString.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimTaggedTransfer.h"

using namespace std::chrono_literals;
using devsim::DeviceSimulator;
using devsim::HModemFaults;
using devsim::Profile;
using devsim::SimTaggedTransfer;

namespace {

// Built from pointer and length, so zero bytes in the payload are kept.
std::string Bytes(const HSTRING& s) { return {reinterpret_cast<const char*>(s.Buffer), s.Length}; }

// Image-like bytes: smooth runs with noise, so that every method has work.
std::string ImageLike(size_t length, uint32_t seed)
{
    std::string out(length, '\0');
    uint32_t state = seed;
    for (size_t i = 0; i < length; ++i) {
        // Wraps modulo 2^32, which unsigned arithmetic permits. The same seed repeats the same
        // sequence.
        state = state * 1664525u + 1013904223u;
        // The ramp climbs by one each five bytes, up to 639 / 5 = 127, and the top three state
        // bits add 0 to 7. At i = 12 the byte is between 2 and 9. The sum can reach 134, so bytes
        // with the high bit set are sent too.
        out[i] = static_cast<char>(((i % 640) / 5 + (state >> 29)) & 0xFF);
    }
    return out;
}

unsigned Crc(const std::string& bytes)
{
    return CalculateCrc16(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// The link sits behind a pointer because it needs the host path of a running simulator, which
// exists only once the constructor body has called Start. As the last member it is destroyed
// first, before the simulator.
struct Bench {
    DeviceSimulator sim{Profile::LoadNamed("matrix-115200")};
    SimTaggedTransfer tagged{sim};
    std::unique_ptr<PtyLink> link;

    Bench()
    {
        sim.Start();
        link = std::make_unique<PtyLink>(sim.HostPath());
    }

    // The host sends a file command; the simulator's copy of its body.
    bool HostSends(int protocol, const std::string& payload, devsim::TaggedCommand* arrived, std::string* text,
                   std::string* body)
    {
        HTAG_FILE file(wire::command::FILSTO, link.get(), link.get(), nullptr);
        file.FILE.Copy("IMAGE.RAW");
        file.SetParameter(wire::param::P, protocol);
        file.Data.Copy(reinterpret_cast<const unsigned char*>(payload.data()), static_cast<unsigned>(payload.size()));
        HSTRING header(64, true), formatted(256, true);
        // Formats the same command separately to get the body the device should restore. The tests
        // compare this copy with what arrived.
        file.FormatWithPayload(&header, &formatted, true);
        *body = Bytes(formatted);
        char result[128];
        // Received keeps the commands of earlier rounds, so the wait below is for one more than
        // there were before the send.
        size_t before = tagged.Received().size();
        int status = file.SendCommand(result, false);
        *text = result;
        // The host can return before the device has recorded the command, hence the wait. On a
        // timeout arrived stays untouched, but text and body are already filled in.
        if (!tagged.WaitForCommands(before + 1, 10s)) return false;
        *arrived = tagged.Received().back();
        // Arrival is not enough: the host must report success as well.
        return status == wire::status::Success;
    }

    // The device sends a file command; what the host made of it.
    int DeviceSends(int protocol, const std::string& payload, HTAG_FILE* file, std::string* text,
                    devsim::SimTransfer* sent)
    {
        // The byte 0x1D separates the items from the raw payload that follows them.
        std::string body = "\"PHOTO.RAW\"FILE0CMP9TYPE0WG" + std::string(1, '\x1D') + payload;
        // Sending and receiving have to overlap, as each side waits for the other. The lambda
        // refers to body, which stays alive because the future is declared later and waits for the
        // thread when it is destroyed.
        auto sending = std::async(std::launch::async, [&] { return tagged.Send("FILRET", protocol, body); });
        HSTRING data(64, true), name(8, true), raw(64, true);
        unsigned count = 0;
        char result[128];
        int status = HTAG::ReadCommandHeader(result, &data, &name, &count, link.get(), &raw);
        // The body is read only after a good header; otherwise the header's status is the result.
        // The count includes the six-letter name, hence the 6 taken off: for DECACK1P the count is
        // 8 and the body is 2 bytes.
        if (status == wire::status::Success)
            status = file->ReceiveCommand(&data, result, static_cast<int>(count) - 6, false);
        *text = result;
        *sent = sending.get();
        // The sending thread has been joined by now, so the caller can use sent and start another
        // transfer.
        return status;
    }
};

TEST(HModemOverPty, HostSendsInEveryDataMode)
{
    Bench bench;
    ASSERT_TRUE(bench.link->Ok());
    std::string payload = ImageLike(40000, 1);
    // All rounds share one bench, so bytes left on the line by one mode would disturb the next.
    for (int protocol : {2, 3, 4, 5}) {
        SCOPED_TRACE(protocol);
        devsim::TaggedCommand arrived;
        std::string text, body;
        ASSERT_TRUE(bench.HostSends(protocol, payload, &arrived, &text, &body)) << text;
        EXPECT_EQ(text, "Successfully transmitted HTag data");
        EXPECT_EQ(arrived.name, "FILSTO");
        EXPECT_EQ(arrived.protocol, protocol);
        EXPECT_TRUE(arrived.transfer.ok) << arrived.transfer.error;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of some 40000
        // bytes.
        EXPECT_TRUE(arrived.body == body);
        EXPECT_EQ(Crc(arrived.body), Crc(body));
        if (protocol != 2) {
            EXPECT_TRUE(arrived.transfer.headerTaken);
            // Protocol 3 uses method 7, protocol 5 uses method 6 and protocol 4 uses 0. Protocol 2
            // is left out because these checks concern the block transfer.
            EXPECT_EQ(arrived.transfer.method, protocol == 3 ? 7u : protocol == 5 ? 6u : 0u);
        }
    }
}

TEST(HModemOverPty, DeviceSendsInEveryDataMode)
{
    Bench bench;
    std::string payload = ImageLike(40000, 2);
    for (int protocol : {2, 3, 4, 5}) {
        SCOPED_TRACE(protocol);
        // A new object in each round, so data received in an earlier mode cannot satisfy the
        // checks of this one.
        HTAG_FILE file(wire::command::FILRET, bench.link.get(), bench.link.get(), nullptr);
        std::string text;
        devsim::SimTransfer sent;
        EXPECT_EQ(bench.DeviceSends(protocol, payload, &file, &text, &sent), wire::status::Success) << text;
        EXPECT_TRUE(sent.ok) << sent.error;
        EXPECT_EQ(file.P, protocol);
        EXPECT_EQ(Bytes(file.FILE), "PHOTO.RAW");
        EXPECT_TRUE(Bytes(file.Data) == payload);
        if (protocol != 2) {
            EXPECT_EQ(sent.method, protocol == 3 ? 7u : protocol == 5 ? 6u : 0u);
        }
    }
}

TEST(HModemOverPty, OneMegabyteArrivesIntactThroughByteErrorsAndALostAck)
{
    Bench bench;
    // 1 << 20 is 1048576 bytes, enough to reach the high block numbers named in the faults below.
    std::string payload = ImageLike(1 << 20, 3);
    {
        HModemFaults faults;
        faults.flipByteInBlock = {5, 400, 901};
        faults.dropAckOfBlock = {300};
        bench.tagged.SetFaults(faults);
        devsim::TaggedCommand arrived;
        std::string text, body;
        ASSERT_TRUE(bench.HostSends(4, payload, &arrived, &text, &body)) << text;
        EXPECT_TRUE(arrived.body == body);
        EXPECT_EQ(Crc(arrived.body), Crc(body));
        EXPECT_GE(arrived.transfer.repeats, 1u);  // the block whose ACK was lost came again
        // Three blocks are damaged, and each must be refused at least once.
        EXPECT_GE(arrived.transfer.naks, 3u);
    }
    {
        // Starts from default values, so none of the faults of the sending half carry over into
        // the receiving half.
        HModemFaults faults;
        faults.flipByteInBlock = {7, 600};
        faults.dropAckOfBlock = {200};
        faults.escBeforeBlock = {800};
        bench.tagged.SetFaults(faults);
        HTAG_FILE file(wire::command::FILRET, bench.link.get(), bench.link.get(), nullptr);
        std::string text;
        devsim::SimTransfer sent;
        // The link collects retry messages across transfers, so older ones are removed before this
        // transfer is judged.
        bench.link->Retries.clear();
        ASSERT_EQ(bench.DeviceSends(4, payload, &file, &text, &sent), wire::status::Success) << text;
        EXPECT_TRUE(Bytes(file.Data) == payload);
        EXPECT_EQ(Crc(Bytes(file.Data)), Crc(payload));
        bool crcRetry = false, takeBack = false;
        for (const auto& r : bench.link->Retries) {
            // rfind with position 0 tests for a prefix, since the rest of the message can vary.
            // The |= keeps a match once one has been found.
            crcRetry |= r.rfind("CRC mismatch", 0) == 0;
            takeBack |= r.rfind("Lower block number", 0) == 0;
        }
        EXPECT_TRUE(crcRetry);
        EXPECT_TRUE(takeBack);
    }
}

TEST(HModemOverPty, RefusedHeaderAndUnknownMethodFallBackToPlainData)
{
    Bench bench;
    std::string payload = ImageLike(20000, 4);
    {
        HModemFaults faults;
        faults.refuseHeader = true;
        bench.tagged.SetFaults(faults);
        devsim::TaggedCommand arrived;
        std::string text, body;
        ASSERT_TRUE(bench.HostSends(5, payload, &arrived, &text, &body)) << text;
        // The device did not take the header, yet the body must still arrive whole although
        // protocol 5 was asked for.
        EXPECT_FALSE(arrived.transfer.headerTaken);
        EXPECT_TRUE(arrived.body == body);
    }
    {
        HModemFaults faults;
        faults.announceMethod9 = true;
        bench.tagged.SetFaults(faults);
        HTAG_FILE file(wire::command::FILRET, bench.link.get(), bench.link.get(), nullptr);
        std::string text;
        devsim::SimTransfer sent;
        bench.link->Retries.clear();
        ASSERT_EQ(bench.DeviceSends(5, payload, &file, &text, &sent), wire::status::Success) << text;
        // The device announces method 9, the host rejects it, and the transfer then runs with
        // method 0.
        EXPECT_EQ(sent.method, 0u);
        EXPECT_TRUE(Bytes(file.Data) == payload);
        // Guards the access to the first element below.
        ASSERT_FALSE(bench.link->Retries.empty());
        EXPECT_EQ(bench.link->Retries[0], "Compression mode 9 not recognized by receiver\r\n");
    }
}

TEST(HModemOverPty, DeviceThatStopsOrEndsTheTransferIsReported)
{
    Bench bench;
    // Must be longer than five blocks, or the faults below would never take effect.
    std::string payload = ImageLike(30000, 5);
    {
        HModemFaults faults;
        faults.escAfterBlocks = 5;
        bench.tagged.SetFaults(faults);
        devsim::TaggedCommand arrived;
        std::string text, body;
        EXPECT_FALSE(bench.HostSends(4, payload, &arrived, &text, &body));
        // HostSends fills in the text before it waits for the device, so the message is there
        // although the call fails.
        EXPECT_EQ(text, "HModem Download - Receiver terminated download\r\n");
        EXPECT_FALSE(arrived.transfer.ok);
    }
    // The device sending: it ends the transfer with ESC, or falls silent, after five blocks.
    struct Case {
        // A pointer to member lets each row choose which fault field to set.
        unsigned HModemFaults::*afterBlocks;
        const char* text;
    } cases[] = {
        {&HModemFaults::escAfterBlocks, "Transmitter terminated HMODEM\r\n"},
        {&HModemFaults::silentAfterBlocks, "Timeout while waiting for HMODEM block size\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HModemFaults faults;
        // Parsed as faults.*(c.afterBlocks), so 5 goes to the field this row names while the
        // others keep their defaults.
        faults.*c.afterBlocks = 5;
        bench.tagged.SetFaults(faults);
        HTAG_FILE file(wire::command::FILRET, bench.link.get(), bench.link.get(), nullptr);
        std::string text;
        devsim::SimTransfer sent;
        // Both endings give the same status, so the text is what tells them apart.
        EXPECT_EQ(bench.DeviceSends(4, payload, &file, &text, &sent), wire::status::TransferFailed);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
