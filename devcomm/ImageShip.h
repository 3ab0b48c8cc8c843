#pragma once
// HTAG_IMAGE_SHIP: the tagged command that carries an image between host and
// device (IMGSHP, IMGSHV, IMGSHX from the device; an image sent into it). Its
// parameters name the image window (L, T, R, B inclusive, with a margin M left
// out on each side), the depth D, the step S (every S-th pixel of every S-th
// row) and the encoding F of the pixel data. Alone among the commands it has
// raw forms (P 0 and 1): the wire header of ImageWireHeader.h, or a self-
// describing file, followed by the pixels.

#include "devcomm/HTag.h"
#include "devcomm/WireConstants.h"
#include "strings/HBitString.h"

class HTAG_IMAGE_SHIP : public HTAG {
public:
    HTAG_IMAGE_SHIP(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    ~HTAG_IMAGE_SHIP() override;

    // 10001 inverted window, 10002 D neither 1 nor 8, 10003 a margin that does not fit.
    void ValidateParameters(int* status) override;
    // The output size from window, margin and step; 10005 when below one pixel.
    void CompleteParameters(int* status) override;
    // Recognises a raw image: the wire header, or a JPEG, bitmap or TIFF file.
    bool ParseRawData(HSTRING* data, int* status) override;
    // The wire header for F 0, 4, 5 and 7; nothing for the self-describing
    // files; false for the tagged protocols, an unknown F or a field that
    // does not fit in four digits.
    bool FormatRawHeader(HSTRING* out) override;
    // Parsing I sets IX and IY as well.
    bool ParameterParsed(const char* name, int* status) override;

    int L = 0;
    int R = 0;
    int B = 4095;
    int T = 0;
    int M = 0;
    int D = 8;
    int S = 1;
    int C = 0;
    int E = 0;
    int IR = 0;
    int H = 0;
    int I = 0;
    int IX = 0;
    int IY = 0;
    int Q = 0;
    int V = 0;
    int Z = 0;
    int U = 0;
    int IU = 0;
    int A = 0;
    int K = 0;
    int W = 0;
    int F = 5;
    int J = 80;
    int G = 0;
    int X = 0;
    int O = 0;
    int Y = 0;
    int IF = 0;
    int IS = 0;
    int IG = 0;
    int Tilde = 0;  // the parameter "~"

    int OutputWidth = 0;
    int OutputHeight = 0;
    HBITSTRING Pixels;  // also the payload
};
