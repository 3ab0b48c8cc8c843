#pragma once
// The recogniser of input the device sends on its own, one byte at a time:
//
//   "]" "!" "!" ")" depth('8'|'1'|'0') "b" coding('U'|'T') "("   a pushed raw image
//   0xFF 0xD8 0xFF 0xE0                                          a pushed JPEG
//   0xFF 0xD8 0xFF 0xE9, then SYN 0xFE                           a tagged command
//   SYN 0xFE                                                     a tagged command
//
// A byte that does not continue the sequence under way drops what the
// sequence had taken and is ordinary data itself. The state lives for one
// read of the input (HDEVICE_COMMAND_HANDLER::ProcessIncomingData); a
// sequence split across two reads is not recognised.

#include <cstdint>

class HINCOMING_RECOGNISER {
public:
    enum class Step {
        Data,           // ordinary data
        Taken,          // part of a sequence under way
        PushedImage,    // the last byte of a raw image's start: see Depth and Coded
        PushedJpeg,     // the last byte of a JPEG's start
        TaggedCommand,  // the 0xFE after SYN
    };

    Step Feed(uint8_t byte);
    bool InSequence() const { return State != Idle; }
    // The raw image's start just recognised.
    int Depth() const { return DepthValue; }
    bool Coded() const { return CodedValue; }

private:
    enum StateKind {
        Idle,
        ImageMark1,
        ImageMark2,
        ImageMark3,
        ImageDepth,
        ImageB,
        ImageCoding,
        ImageOpen,
        JpegD8,
        JpegFF,
        JpegApp,
        AfterSyn,
    };
    Step Expect(uint8_t byte, uint8_t wanted, StateKind next);

    StateKind State = Idle;
    int DepthValue = 0;
    bool CodedValue = false;
};
