// The simulator's images, coded by its own coders, read by the host's image
// object: first as bytes, then shipped over a real pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "devcomm/HImage.h"
#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/ImageShipper.h"

using namespace std::chrono_literals;
using devsim::Picture;

namespace {

constexpr const char* kPictures[] = {"card-64x48.pgm", "page-100x40.pgm"};

bool OneBit(int f) { return f == 1 || f == 2 || f == 4 || f == 7; }

std::vector<uint8_t> Expected(const Picture& p, int f) {
  std::vector<uint8_t> e = p.pixels;
  if (OneBit(f))
    for (auto& v : e) v = v >= 128 ? 0xFF : 0x00;
  return e;
}

double Distance(const std::vector<uint8_t>& a, const uint8_t* b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// Parses what arrived as the host does, decodes it and compares with the picture.
void ExpectDecodesTo(const std::string& bytes, bool framed, const Picture& p, int f, const std::string& what) {
  HIMAGE image;
  HSTRING data(reinterpret_cast<const unsigned char*>(bytes.data()), unsigned(bytes.size()), true, false, false);
  ASSERT_EQ(image.ParseCommand(&data, framed), 1) << what;
  // A raw push names its encoding by its first bytes: run-length under the coded
  // header is F 0, and every TIFF is F 3 until the file's own depth is read.
  int announced = f;
  if (!framed && f == 7) announced = 0;
  if (!framed && (f == 1 || f == 2)) announced = 3;
  EXPECT_EQ(image.F, announced) << what;
  ASSERT_TRUE(image.Decode()) << what;
  EXPECT_EQ(image.OutputWidth, p.width) << what;
  EXPECT_EQ(image.OutputHeight, p.height) << what;
  ASSERT_EQ(image.Pixels.Length, p.pixels.size()) << what;
  const std::vector<uint8_t> expected = Expected(p, f);
  if (f == 6)
    EXPECT_LT(Distance(expected, image.Pixels.Buffer), 4.0) << what;
  else
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.Pixels.Buffer)) << what;
}

}  // namespace

TEST(ImageShipper, EveryEncodingReadsBackThroughTheHost) {
  for (const char* name : kPictures) {
    const Picture p = devsim::LoadNamedPicture(name);
    for (int f = 0; f <= 9; ++f) {
      const std::string what = std::string(name) + " F " + std::to_string(f);
      ExpectDecodesTo(devsim::TaggedShip(p, f), true, p, f, "tagged " + what);
      if (f != 9) ExpectDecodesTo(devsim::RawPush(p, f), false, p, f, "raw " + what);
    }
  }
}

TEST(ImageShipper, RefusesWhatTheWireCannotCarry) {
  Picture lone{3, 1, {255, 0, 0}};
  EXPECT_THROW(devsim::EncodePicture(lone, 7), std::invalid_argument);
  EXPECT_THROW(devsim::RawPush(lone, 9), std::invalid_argument);
  EXPECT_THROW(devsim::EncodePicture(lone, 10), std::invalid_argument);
  EXPECT_THROW(devsim::LoadNamedPicture("no-such-picture.pgm"), std::runtime_error);
}

namespace {

class PtyHost {
 public:
  explicit PtyHost(const std::string& path) : m_fd(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~PtyHost() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Set(speed_t speed) {
    termios t{};
    if (tcgetattr(m_fd, &t) != 0) return false;
    cfmakeraw(&t);
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(m_fd, TCSANOW, &t) == 0;
  }
  // Reads want bytes, or until nothing has come for quiet.
  std::string Read(size_t want, std::chrono::milliseconds quiet = 1500ms) {
    std::string got;
    while (got.size() < want) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, int(quiet.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = read(m_fd, buf, std::min(sizeof buf, want - got.size()));
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    return got;
  }
  bool Ok() const { return m_fd >= 0; }

 private:
  int m_fd;
};

// A tagged frame: the seven header bytes, then as many as the count says.
std::string ReadTagged(PtyHost& host) {
  std::string frame = host.Read(7);
  if (frame.size() != 7) return frame;
  const uint32_t count = uint8_t(frame[2]) | uint8_t(frame[3]) << 8 | uint8_t(frame[4]) << 16 |
                         uint32_t(uint8_t(frame[5])) << 24;
  return frame + host.Read(count);
}

}  // namespace

TEST(ImageShipper, ShipsOverAPseudoTerminal) {
  devsim::SimulatorOptions options;
  options.linkPath =
      (std::filesystem::temp_directory_path() / ("orv-imageship-" + std::to_string(getpid()))).string();
  devsim::DeviceSimulator sim(devsim::Profile::LoadNamed("matrix-115200"), options);
  sim.Start();
  PtyHost host(sim.HostPath());
  ASSERT_TRUE(host.Ok());
  ASSERT_TRUE(host.Set(B115200));

  const Picture p = devsim::LoadNamedPicture("card-64x48.pgm");
  for (int f : {0, 2, 5, 7}) {
    sim.SendBytes(devsim::TaggedShip(p, f));
    ExpectDecodesTo(ReadTagged(host), true, p, f, "tagged F " + std::to_string(f));
  }
  for (int f : {0, 4, 6}) {
    const std::string push = devsim::RawPush(p, f);
    sim.SendBytes(push);
    ExpectDecodesTo(host.Read(push.size()), false, p, f, "raw F " + std::to_string(f));
  }
  sim.Stop();
}
