#pragma once
// The imager's side of taking pictures. It answers the capture set-up of both
// kinds of imager and ships or pushes a picture when its trigger is pulled:
//
//   plain imager   "pwr_on1!"/"pwr_on0!" power hold, "IMGCAP...!" arms a
//                  capture of the window (right and bottom exclusive),
//                  "IMGABT." disarms it; the trigger pushes the window raw
//                  ("]!!)8bU(" one byte per pixel, "]!!)1bU(" packed bits).
//                  "IMGSHP...F." pushes the last picture again in encoding F
//                  (a JPEG among them) and then echoes the command.
//   matrix imager  "TRGMOD$!" answered with the trigger mode and no status
//                  byte; in trigger mode 5 the trigger (a pull, or the host's
//                  SYN 'T' CR) sends the tagged TRGEVT; "IMGSNP...,SHP...." and
//                  "IMGSNP...;IMGSHP...." ship the window (inclusive) as a
//                  tagged IMGSHP, at the step, depth and encoding asked;
//                  "IMGTST..." ships a test pattern the same way.
//   both           "IMGMXX?." and "IMGMXY?." give the picture's size.
//
// Every other menu command goes on to the handler that was there before.
#include <atomic>
#include <string>

#include "tools/devsim/DeviceSimulator.h"
#include "tools/devsim/ImageShipper.h"

namespace devsim {

class SimCapture {
public:
    // Takes over the menu and trigger-on handlers of sim (register it after
    // anything else that answers menu commands).
    SimCapture(DeviceSimulator& sim, Picture picture);
    SimCapture(const SimCapture&) = delete;
    SimCapture& operator=(const SimCapture&) = delete;

    // From any thread: the user pulls the imager's trigger.
    void PullTrigger();
    // From any thread: the whole picture pushed raw in encoding f (0, 4, 5 and
    // 7 behind the wire header; 6 a JPEG stream followed by the "IMGSHP" trailer).
    void Push(int f);

    int TriggerEvents() const { return m_triggerEvents; }
    int ImagesShipped() const { return m_shipped; }  // tagged
    int PreviewRequests() const { return m_previews; }

private:
    bool Answer(const std::string& text);
    void Trigger();
    void PushPicture(const Picture& picture, int f, const std::string& trailer);
    void Ship(const std::string& text, const Picture& source);

    DeviceSimulator& m_sim;
    DeviceSimulator::Handler m_nextMenu;
    Picture m_picture;
    Picture m_window;  // what an armed plain capture takes
    int m_depth = 8;
    std::atomic<bool> m_armed{false};
    std::atomic<int> m_triggerEvents{0};
    std::atomic<int> m_shipped{0};
    std::atomic<int> m_previews{0};
};

// The device's trigger mode: its TRGMOD setting, 0 when it has none.
std::string TriggerMode(const Profile& device);

// A part of a picture: columns left..right and rows top..bottom (inclusive,
// clamped to the picture), every step-th pixel of every step-th row; with
// binary, each pixel 0 or 255.
Picture PictureWindow(const Picture& picture, int left, int top, int right, int bottom, int step, bool binary);

}  // namespace devsim
