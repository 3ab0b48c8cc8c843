// An image-ship-like command with a raw form: a window (L, R), a text and a
// payload, and "RAW:" as its raw header, so that raw frames (P 0 and 1) and
// their unstuffing are reached through a command of the tests' own.
#pragma once

#include "devcomm/HTag.h"
#include "strings/HString.h"

struct RawWindowCommand : HTAG {
    int L = 0;
    int R = 0;
    HSTRING TEXT{20, true};
    HSTRING Data{200, true};
    RawWindowCommand() : HTAG(nullptr, nullptr, nullptr, false)
    {
        Name.Copy("IMGSHP");
        Payload = &Data;
        MutableParameter(PRow)->Minimum = 0;
        AddNumericParameter("L", &L, 0, 0, 4095, true);
        AddNumericParameter("R", &R, 0, 0, 4095, true);
        AddStringParameter("TEXT", &TEXT, "", false);
    }
    bool FormatRawHeader(HSTRING* out) override { return out->Append("RAW:"); }
};
