#include "app/InputParser.h"

namespace {

constexpr BYTE kRS = 0x1E;
constexpr BYTE kGS = 0x1D;
constexpr BYTE kSYN = 0x16;

// One step of a sequence that allows a single next byte.
struct Link {
    int state;
    BYTE expected;
    int next;
};

// The steps that need no decision beyond the byte itself.
constexpr Link kLinks[] = {
    {1, '!', 2},   {2, '!', 3},   {3, ')', 4},   {5, 'b', 6},   {6, 'T', 7},    {10, 'i', 11},  {11, 'l', 12},
    {20, 'f', 21}, {20, 'e', 30}, {21, 'g', 22}, {30, 'd', 31}, {40, ')', 41},  {41, '>', 42},  {42, kRS, 43},
    {43, '0', 44}, {44, '1', 45}, {45, kGS, 46}, {46, '9', 47}, {50, 0xD8, 51}, {51, 0xFF, 52}, {52, 0xE9, 60},
};

// The last byte of each sequence and what it starts.
struct Final {
    int state;
    BYTE expected;
    CInputRecogniser::Action action;
};

constexpr Final kFinals[] = {
    {7, '(', CInputRecogniser::Action::RawImagePush},       {12, '(', CInputRecogniser::Action::ShipmentDemo},
    {22, '(', CInputRecogniser::Action::ManufacturingDemo}, {31, '(', CInputRecogniser::Action::MedicalDemo},
    {47, '6', CInputRecogniser::Action::TransportDemo},     {52, 0xE0, CInputRecogniser::Action::JpegPush},
    {60, 0xFE, CInputRecogniser::Action::TaggedCommand},
};

}  // namespace

CInputRecogniser::Action CInputRecogniser::Feed(BYTE b, bool demoMode)
{
    const int state = m_nState;
    m_nState = 0;  // unless a step below continues the sequence

    switch (state) {
    case 0:
        if (b == ']')
            m_nState = 1;
        else if (b == '[' && demoMode)
            m_nState = 40;
        else if (b == 0xFF)
            m_nState = 50;
        else if (b == kSYN)
            m_nState = 60;
        return Action::None;
    case 4:
        if (b == '8' || b == '1' || b == '0') {
            m_nPushedImageType = b - '0';
            m_nState = 5;
        } else if (b == 'b' && demoMode) {
            m_nState = 10;
        } else if (b == 'm' && demoMode) {
            m_nState = 20;
        }
        return Action::None;
    default: break;
    }
    for (const Final& final : kFinals)
        if (final.state == state && final.expected == b) return final.action;
    for (const Link& link : kLinks)
        if (link.state == state && link.expected == b) {
            m_nState = link.next;
            break;
        }
    return Action::None;
}

int ParseWaitingInput(CInputRecogniser& recogniser, CInputParserHost& host)
{
    CString echo;
    BYTE b = 0;
    while (host.ReadInputByte(b)) {
        const CInputRecogniser::Action action = recogniser.Feed(b, host.DemoModeEnabled());
        if (action != CInputRecogniser::Action::None) host.RunReceiver(action, recogniser.PushedImageType());
        echo += static_cast<char>(b);
        if (echo.GetLength() > kEchoLimit) {
            host.FlushEcho(echo);
            return 0;
        }
    }
    if (echo.IsEmpty()) return 0;
    host.FlushEcho(echo);
    return echo.GetLength();
}
