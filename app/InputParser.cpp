/*
 * Feeds waiting input to the recogniser byte by byte, runs the receiver of each sequence found and
 * hands the bytes on as echo text.
 */
#include "app/InputParser.h"

int ParseWaitingInput(CInputRecogniser& recogniser, CInputParserHost& host)
{
    CString echo;
    BYTE b = 0;
    while (host.ReadInputByte(b)) {
        const CInputRecogniser::Action action = recogniser.Feed(b, host.DemoModeEnabled());
        if (action != CInputRecogniser::Action::None) host.RunReceiver(action, recogniser.PushedImageType());
        echo += static_cast<char>(b);
        // Tested after the append, so this piece holds 201 characters; the 0 returned does not
        // mean that nothing was read.
        if (echo.GetLength() > kEchoLimit) {
            host.FlushEcho(echo);
            return 0;
        }
    }
    if (echo.IsEmpty()) return 0;
    host.FlushEcho(echo);
    return echo.GetLength();
}
