/*
 * Recognises the two calibration records by name, receives the rest of the command into data and
 * offers an accepted one to the sink. It grows data first, then runs the receive and the sink call
 * inside one activity scope, and the command object lives no longer than that scope.
 */
#include "devcomm/CalibrationCommand.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "devcomm/ActivityScope.h"
#include "devcomm/Callbacks.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"

bool HandleCalibrationCommand(std::span<char> resultText, int* status, HSTRING* name, HSTRING* data, int count,
                              HCOMM* link, HTRANSFER_STATUS* transfer, HCOMMAND_HANDLER* handler,
                              HREADER_DATA_SINK* sink)
{
    if (!name || (name->CompareWhole(wire::command::VRFCAL, false) != 0 &&
                  name->CompareWhole(wire::command::VRFCLX, false) != 0))
        return false;
    const int remaining = std::max(0, count - static_cast<int>(wire::tag::NameLength));
    if (data && data->Length < static_cast<unsigned>(remaining)) {
        // With 1000 bytes to come this asks for 2524. The sum is done in 64 bits because three
        // times a large int does not fit in 32.
        const uint64_t room = uint64_t(remaining) * 3 / 2 + 1024;
        data->Reallocate(static_cast<unsigned>(std::min<uint64_t>(room, UINT_MAX - 2)), false);
    }

    {
        HACTIVITY_SCOPE scope(transfer, activity::Calibration);
        HTAG_CALIBRATION command(reinterpret_cast<const char*>(name->Buffer), link, transfer, handler);
        int received = command.ReceiveCommand(data, resultText, remaining, false);
        if (wire::status::IsAccepted(received) && sink) sink->CalibrationReceived(&received, resultText, 0, &command);
        if (status) *status = received;
    }
    return true;
}
