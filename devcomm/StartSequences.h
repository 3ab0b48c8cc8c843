#pragma once
// The sequences that start what the device sends on its own, recognised one
// byte at a time for both readers of unsolicited input: the command handler's
// (ProcessIncomingData) and the application's input parser.
//
//   "]!!)" ('8'|'1'|'0') "b" "T" "("         a coded raw image (its depth digit kept)
//   "]!!)" ('8'|'1'|'0') "b" "U" "("         an uncoded raw image         } only for a
//                                                                           reader that
//   "]!!)bil(", "]!!)mfg(", "]!!)med("       demonstration messages       } takes them
//   "[)>" RS "01" GS "96"                    the transport message        }
//   0xFF 0xD8 0xFF 0xE0                      a JPEG
//   SYN 0xFE, or 0xFF 0xD8 0xFF 0xE9 0xFE    a tagged command
//
// States are numbered 0 (idle), 1..7 the raw image, 10..12, 20..22, 30 and 31
// the demonstration tags, 40..47 the transport header, 50..52 the JPEG start
// and 60 after SYN. Letters match with their case. A byte that breaks a
// sequence drops what the sequence had taken, returns to 0 and is data; it is
// not itself taken as the first byte of a new sequence.
//
// How long the state lives is the reader's: the handler's lasts one read, so
// a sequence split across two reads is not recognised; the application's
// outlives its reads.
//
//   HSTART_RECOGNISER recogniser;
//   switch (recogniser.Feed(byte, {.UncodedImages = true})) ...
//   (None with InSequence() false: the byte is data.)

#include <cstdint>

class HSTART_RECOGNISER {
public:
    enum class Start {
        None,          // data, or a byte of a sequence under way (InSequence)
        RawImagePush,  // see Depth and Coded
        JpegPush,
        TaggedCommand,  // SYN 0xFE taken
        TransportDemo,
        MedicalDemo,
        ManufacturingDemo,
        ShipmentDemo,
    };

    // What a reader takes beyond the coded raw image, the JPEG and the tagged
    // command, which every reader takes.
    struct TAKES {
        bool UncodedImages = false;
        bool DemoMessages = false;
    };

    Start Feed(uint8_t byte, TAKES takes);

    int State() const { return StateNumber; }
    bool InSequence() const { return StateNumber != 0; }
    // Of the raw image start just recognised: the depth digit's value (0, 1
    // or 8) and whether it was coded ("T").
    int Depth() const { return DepthValue; }
    bool Coded() const { return CodedValue; }

private:
    int StateNumber = 0;
    int DepthValue = 0;
    bool CodedValue = false;
};
