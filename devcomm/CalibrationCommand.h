// The calibration records (VRFCAL, VRFCLX) as the dispatcher receives them:
// tried first for every name the dispatcher's table does not hold.
#pragma once

#include <span>

class HCOMM;
class HCOMMAND_HANDLER;
class HREADER_DATA_SINK;
class HSTRING;
class HTRANSFER_STATUS;

// False when name is neither VRFCAL nor VRFCLX (letter case ignored). Else
// receives the command whose header was read (count as the frame gave it),
// hands it to sink when accepted, leaves the receive status in *status and
// returns true.
bool HandleCalibrationCommand(std::span<char> resultText, int* status, HSTRING* name, HSTRING* data, int count,
                              HCOMM* link, HTRANSFER_STATUS* transfer, HCOMMAND_HANDLER* handler,
                              HREADER_DATA_SINK* sink);
