// How a tagged command's data modes meet the block transfer. The transfer
// itself is HTAG's (ReadCommandHeader, ReceiveData, TransmitData,
// ReceiveCommand, SendCommand, in TagTransfer.cpp); these are the tables it
// works by, for the other users of the block transfer.
#pragma once

// The compression method that P 3, 4 and 5 carry over HModem (7, 0, 6);
// -1 for the raw modes.
int HModemMethodForProtocol(int protocol);

// The result text of an HModem result, receiving and sending.
const char* HModemReceiveText(int result);
const char* HModemSendText(int result);
