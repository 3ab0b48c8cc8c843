// The simulator on a real pseudo-terminal, driven by a plain termios host.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/SimConnection.h"

using namespace std::chrono_literals;
using devsim::DeviceSimulator;
using devsim::Profile;

namespace {

// A minimal host end of the terminal that owns its descriptor and closes it when it goes out of
// scope. O_NOCTTY keeps the terminal from becoming the test's controlling one, and O_NONBLOCK
// leaves the waiting to poll, so silence costs a time limit instead of a hang.
class Host {
public:
    explicit Host(const std::string& path) { m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
    ~Host()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }

    // As a host sets up a real port: parity checked when parity is on, seven bits stripped.
    void Set(speed_t speed, char parity = 'N', int bits = 8)
    {
        termios t{};
        ASSERT_EQ(tcgetattr(m_fd, &t), 0);
        // Has to come before the framing flags, because cfmakeraw itself selects eight bits
        // without parity.
        cfmakeraw(&t);
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
        // cfmakeraw leaves PARODD and CMSPAR alone, so without this a Set after one with mark
        // parity would inherit them. Below, 'E' sets PARENB alone, 'O' adds PARODD, 'S' adds
        // CMSPAR and 'M' adds both.
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR);
        t.c_cflag |= bits == 7 ? CS7 : CS8;
        if (parity != 'N') t.c_cflag |= PARENB;
        if (parity == 'O' || parity == 'M') t.c_cflag |= PARODD;
        if (parity == 'M' || parity == 'S') t.c_cflag |= CMSPAR;
        t.c_iflag &= ~(INPCK | ISTRIP);
        if (parity != 'N') t.c_iflag |= INPCK;
        if (bits == 7) t.c_iflag |= ISTRIP;
        ASSERT_EQ(tcsetattr(m_fd, TCSANOW, &t), 0);
    }

    // Meant for short messages: the descriptor does not block, so a write larger than the
    // terminal's free space would be cut short and fail the assertion.
    void Write(const std::string& bytes) { ASSERT_EQ(write(m_fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    // Reads until want bytes came or the time is up.
    std::string Read(size_t want, std::chrono::milliseconds limit = 1000ms)
    {
        std::string got;
        // The deadline is fixed once, so bytes that trickle in do not extend it. On a timeout, an
        // error or a hang-up the caller gets what has arrived so far, possibly an empty string.
        auto end = std::chrono::steady_clock::now() + limit;
        while (got.size() < want) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left <= 0ms) break;
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) break;
            char buf[512];
            // Takes no more than is still wanted, which leaves later bytes in the terminal for the
            // next Read.
            ssize_t n = read(m_fd, buf, std::min(sizeof buf, want - got.size()));
            if (n <= 0) break;
            got.append(buf, size_t(n));
        }
        return got;
    }

    // The device's answer to a status request (<SYN>C<CR>), or what came of it by the limit.
    std::string Status(std::chrono::milliseconds limit = 1000ms)
    {
        // The literal is split because C is a hex digit: written as one, the escape would read
        // \x16C.
        Write("\x16"
              "C\r");
        return Read(4, limit);
    }

    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

std::string LinkPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))).string();
}

// Two fixed bytes and then the device's status code, high byte first: a device whose code is set
// to 0xEEEF ends its reply in EE EF.
const std::string kStatusReply{"\x06\x15\xCE\x01", 4};

}  // namespace

TEST(SimulatorOnPty, SilentAtAWrongRateAnsweringAtItsOwn)
{
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"));
    sim.Start();
    Host host(sim.HostPath());
    ASSERT_TRUE(host.Ok());

    host.Set(B19200);
    EXPECT_EQ(host.Status(300ms), "");
    // The silence could also mean that nothing arrived; the log shows that the device did receive
    // bytes and could not read them.
    EXPECT_TRUE(sim.Log().WaitFor("not understood", 1s));

    host.Set(B9600);
    EXPECT_EQ(host.Status(), kStatusReply);
    host.Write("\x16M\r232BAD?.");
    // Nine bytes: six of tag, the value 5, the status byte and the separator.
    EXPECT_EQ(host.Read(9), "232BAD5\x06.");
    EXPECT_TRUE(sim.Log().Contains("host menu: <SYN>M<CR>232BAD?."));
    EXPECT_TRUE(sim.Log().Contains("host line 9600,N,8,1"));
}

TEST(SimulatorOnPty, AMenuHeadAndItsTextWrittenApartAreOneFrame)
{
    // The device object writes the head and the text in two writes; a host
    // thread kept from running between them still gets its answer.
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"));
    sim.Start();
    Host host(sim.HostPath());
    ASSERT_TRUE(host.Ok());
    host.Set(B9600);
    // One short and one long pause, so the head has to be held until its text comes, however late
    // within these times.
    for (auto pause : {70ms, 400ms}) {
        host.Write("\x16M\r");
        std::this_thread::sleep_for(pause);
        host.Write("232BAD?.");
        EXPECT_EQ(host.Read(9), "232BAD5\x06.") << pause.count() << " ms";
    }
    // A head given up on before its text came would show up here.
    EXPECT_FALSE(sim.Log().Contains("garbled"));
}

TEST(SimulatorOnPty, ACallItsStuckThreadCannotTakeFailsInsteadOfWaitingForEver)
{
    devsim::SimulatorOptions o;
    // Keeps the failing Call below short.
    o.callLimit = 300ms;
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"), o);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> stuck{false};
    // This handler runs on the simulator's thread and holds it until release is set. The flag is
    // atomic because it is written there and read here.
    sim.On(devsim::FrameKind::Status, [&](DeviceSimulator&, const devsim::Frame&) {
        stuck = true;
        released.wait();
    });
    sim.Start();
    Host host(sim.HostPath());
    host.Set(B9600);
    host.Write("\x16"
               "C\r");
    // Waits up to 1000 x 5 ms = 5 s. Call must not be tried before the thread is really held, or
    // it would simply succeed.
    for (int i = 0; i < 1000 && !stuck; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(stuck);
    bool ran = false;
    EXPECT_THROW(sim.Call([&] { ran = true; }), std::runtime_error);
    // Frees the simulator's thread; the next Call could not succeed before this.
    release.set_value();
    EXPECT_FALSE(ran);  // withdrawn, not run late
    // Call returns after the function has run, so the plain bool can be read straight afterwards.
    sim.Call([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SimulatorOnPty, ReadsTheHostsFramingThroughThePseudoTerminal)
{
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"));
    sim.Start();
    Host host(sim.HostPath());
    struct Case {
        speed_t speed;
        char parity;
        int bits;
        const char* seen;
    } cases[] = {
        {B9600, 'N', 8, "9600,N,8,1"}, {B9600, 'E', 7, "9600,E,7,1"},     {B19200, 'O', 8, "19200,O,8,1"},
        {B300, 'M', 7, "300,M,7,1"},   {B921600, 'S', 8, "921600,S,8,1"}, {B115200, 'N', 7, "115200,N,7,1"},
    };
    for (const auto& c : cases) {
        host.Set(c.speed, c.parity, c.bits);
        host.Write("x");
        // Waiting for the log before the next Set keeps a new framing from overtaking the byte
        // written under this one. The six expected texts differ, so an earlier case cannot satisfy
        // a later wait.
        EXPECT_TRUE(sim.Log().WaitFor(std::string("host line ") + c.seen, 1s)) << c.seen;
    }
}

TEST(SimulatorOnPty, GarbageAtAWrongRateWhenAsked)
{
    devsim::SimulatorOptions o;
    // In this mode a wrong rate brings bytes back instead of silence, but not the two that open a
    // proper status reply.
    o.wrongRate = devsim::WrongRate::Garbage;
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"), o);
    sim.Start();
    Host host(sim.HostPath());
    host.Set(B115200);
    host.Write("\x16"
               "C\r");
    std::string got = host.Read(3, 500ms);
    EXPECT_EQ(got.size(), 3u);
    EXPECT_NE(got.substr(0, 2), kStatusReply.substr(0, 2));
}

TEST(SimulatorOnPty, AnotherFramingAtTheRightRateArrivesAltered)
{
    // A device at E,7 probed at N,8 and at S,8 (with error marking), as baud detection does.
    DeviceSimulator sim(Profile::LoadNamed("framed-9600-e7"));
    sim.Start();
    Host host(sim.HostPath());
    host.Set(B9600, 'N', 8);
    host.Write("\x16"
               "C\r");  // 7-bit clean bytes with even parity: the device understands them
    std::string reply = host.Read(4);
    ASSERT_EQ(reply.size(), 4u);
    // The host reads the parity bit as the eighth data bit. 0x06 has two ones and stays as it is;
    // 0x15 has three, so even parity sets the top bit and it arrives as 0x95.
    EXPECT_EQ(uint8_t(reply[0]), 0x06);
    EXPECT_EQ(uint8_t(reply[1]), 0x95);
    EXPECT_EQ(uint8_t(reply[2]), 0x4E);  // a 7-bit device cannot send 0xCE; 0x4E has even parity already
}

TEST(SimulatorOnPty, ScanDataFaultsAndSilence)
{
    DeviceSimulator sim(Profile::LoadNamed("matrix-115200"));
    sim.Start();
    Host host(sim.HostPath());
    host.Set(B115200);

    sim.SendScan("0123456789");
    // The profile's suffix follows the ten digits, which makes twelve bytes.
    EXPECT_EQ(host.Read(12), "0123456789\r\n");

    devsim::FaultSettings drop;
    // A rate of 1 hits every byte, so the outcome of these checks does not depend on chance.
    drop.dropRate = 1;
    sim.SetFaults(drop);
    sim.SendScan("lost");
    EXPECT_EQ(host.Read(1, 200ms), "");

    // SetFaults replaces the earlier settings as a whole, so dropping ends here without being
    // switched off.
    devsim::FaultSettings corrupt;
    corrupt.corruptRate = 1;
    sim.SetFaults(corrupt);
    sim.SendScan("ABCDEFGH");
    std::string spoilt = host.Read(10);
    // Corruption alters bytes but keeps their number: eight of data and two of suffix.
    ASSERT_EQ(spoilt.size(), 10u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NE(spoilt[i], "ABCDEFGH"[i]);

    devsim::FaultSettings slow;
    slow.delayRate = 1;
    slow.delay = 100ms;
    sim.SetFaults(slow);
    // Each byte comes no sooner than its delay (a lower bound holds on a busy machine, where
    // the host may first look long after a byte has come).
    auto start = std::chrono::steady_clock::now();
    // The delays add up: x comes after at least 100 ms and y after at least 200 ms, both measured
    // from before the send.
    sim.SendBytes("xy");
    EXPECT_EQ(host.Read(1, 2000ms), "x");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_EQ(host.Read(1, 2000ms), "y");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);

    devsim::FaultSettings silent;
    silent.silent = true;
    sim.SetFaults(silent);
    EXPECT_EQ(host.Status(300ms), "");
    EXPECT_TRUE(sim.Log().WaitFor("host status: <SYN>C<CR>", 1s));  // still heard and logged

    // Default settings clear the faults, and the device answers again on the same connection.
    sim.SetFaults({});
    EXPECT_EQ(host.Status(), std::string("\x06\x15\xCE\x02", 4));
}

TEST(SimulatorOnPty, HangUpAndReplugAtTheLink)
{
    devsim::SimulatorOptions o;
    o.linkPath = LinkPath("orv-devsim-replug");
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"), o);
    sim.Start();
    // With a link path set, HostPath gives the link, while TerminalPath gives the terminal it
    // points to.
    EXPECT_EQ(sim.HostPath(), o.linkPath);
    EXPECT_EQ(std::filesystem::read_symlink(o.linkPath).string(), sim.TerminalPath());
    {
        Host host(o.linkPath);
        host.Set(B9600);
        sim.HangUp();
        pollfd p{host.Fd(), POLLIN, 0};
        // poll reports POLLHUP even though just POLLIN was asked for.
        ASSERT_EQ(poll(&p, 1, 1000), 1);
        EXPECT_TRUE(p.revents & POLLHUP);
        char c;
        EXPECT_EQ(write(host.Fd(), "x", 1), -1);
        EXPECT_LE(read(host.Fd(), &c, 1), 0);
        // symlink_status looks at the link itself. Following it would also report nothing for a
        // link left dangling, and so could not show that the link was removed.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(o.linkPath)));
    }
    sim.Replug();
    // The old descriptor stays dead after a hang-up, so the host has to open the path again.
    Host again(o.linkPath);
    ASSERT_TRUE(again.Ok());
    again.Set(B9600);
    EXPECT_EQ(again.Status(), kStatusReply);
}

TEST(SimulatorOnPty, TheHostsBytesAreKeptInOrder)
{
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"));
    sim.Start();
    Host host(sim.HostPath());
    host.Set(B9600);
    // Far more than a terminal buffers, so the writes go through in pieces while the simulator
    // reads. The repeating alphabet makes lost or swapped bytes visible.
    std::string block(200000, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = char('a' + i % 26);
    size_t sent = 0;
    while (sent < block.size()) {
        ssize_t n = write(host.Fd(), block.data() + sent, block.size() - sent);
        if (n > 0)
            sent += size_t(n);
        else {
            // The terminal is full for the moment; wait until the simulator has drained some of
            // it, and fail if that takes over 2 s.
            pollfd p{host.Fd(), POLLOUT, 0};
            ASSERT_EQ(poll(&p, 1, 2000), 1);
        }
    }
    auto end = std::chrono::steady_clock::now() + 5s;
    while (sim.ReceivedCount() < block.size() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(sim.Received(), block);
}

TEST(DevsimCommand, PrintsItsPathAndMakesTheLink)
{
    std::string link = LinkPath("orv-devsim-cmd");
    std::string cmd = std::string(ORV_BINARY_DIR) + "/orv-devsim --quiet --profile corded-9600 --link " + link;
    // out carries what the command prints to the test, and in carries the test's commands to it.
    int out[2], in[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(in), 0);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(in[0], 0);
        close(out[0]);
        close(in[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), nullptr);
        // Reached if the shell cannot be started. _exit ends the child at once, so it does not go
        // on running the parent's tests.
        _exit(127);
    }
    // Without closing its copy of the write end, the parent would wait for ever in fgets if the
    // command died before printing.
    close(out[1]);
    close(in[0]);
    FILE* f = fdopen(out[0], "r");
    char line[512] = {};
    // Blocks until the command prints its path, so the link is there by the time Host opens it.
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_EQ(std::string(line), link + "\n");
    {
        Host host(link);
        ASSERT_TRUE(host.Ok());
        host.Set(B9600);
        EXPECT_EQ(host.Status(), kStatusReply);
        ASSERT_EQ(write(in[1], "scan 42\n", 8), 8);
        EXPECT_EQ(host.Read(3), "42\r");
        // A hex-flashed product agrees its loader's link rate, as a firmware load asks.
        host.Write("\x16G115200\r");
        EXPECT_EQ(host.Read(1), "\x06");
    }
    ASSERT_EQ(write(in[1], "quit\n", 5), 5);
    int status = 0;
    // Blocks until the command has ended, so its exit status and the removal of its link can be
    // checked without a race.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    // Closes out[0] too, since the stream took over that descriptor.
    fclose(f);
    close(in[1]);
}

// The loader's link frames: 'G' answered at the current rate for the rates it
// takes, 'E' moves the device to another rate, 'I' brings it back, 'A' only for
// a loader with a fixed link.
TEST(SimulatorOnPty, LoaderAnswersLinkRateQueriesAndSwitches)
{
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"));
    // Attached before Start, so that the loader's frames are handled from the first byte on.
    devsim::SimConnection link(sim, 115200);
    sim.Start();
    Host host(sim.HostPath());
    ASSERT_TRUE(host.Ok());
    host.Set(B9600);
    host.Write("\x16G921600\r");
    EXPECT_EQ(host.Read(1), "\x15");
    host.Write("\x16G115200\r");
    EXPECT_EQ(host.Read(1), "\x06");
    host.Write("\x16G12345\r");
    EXPECT_EQ(host.Read(1), "\x15");
    EXPECT_TRUE(sim.Log().Contains("host loader: <SYN>G115200<CR>"));

    host.Write("\x16"
               "A\r");  // no fixed link for this status code: stays at 9600
    host.Write("\x16"
               "E115200\r");
    // 'E' brings no answer to read, so the log tells when the device has taken it. Changing the
    // host's rate earlier could make the frame itself arrive at the wrong rate. The same goes for
    // 'I' below.
    EXPECT_TRUE(sim.Log().WaitFor("host loader: <SYN>E115200<CR>", 1s));
    host.Set(B115200);
    EXPECT_EQ(host.Status(), kStatusReply);

    host.Write("\x16I\r");
    EXPECT_TRUE(sim.Log().WaitFor("host loader: <SYN>I<CR>", 1s));
    host.Set(B9600);
    EXPECT_EQ(host.Status(), kStatusReply);
}

TEST(SimulatorOnPty, LoaderWithTheFixedLinkSwitchesOnA)
{
    DeviceSimulator sim(Profile::LoadNamed("corded-9600"));
    // Set before the simulator starts. This code selects the loader with the fixed link, for which
    // 'A' moves the device to 115200.
    sim.Device().statusCode = 0xEEEF;
    devsim::SimConnection link(sim);
    sim.Start();
    Host host(sim.HostPath());
    ASSERT_TRUE(host.Ok());
    host.Set(B9600);
    host.Write("\x16"
               "A\r");
    EXPECT_TRUE(sim.Log().WaitFor("host loader: <SYN>A<CR>", 1s));
    host.Set(B115200);
    // The answer at 115200 shows that the device switched, and its last two bytes are the code set
    // above.
    EXPECT_EQ(host.Status(), std::string("\x06\x15\xEE\xEF", 4));
}
