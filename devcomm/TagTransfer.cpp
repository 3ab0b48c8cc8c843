// Moving a tagged command over the link: its frame header, the protocol
// announcement, and the data in the mode P names (raw pieces for 0 to 2, one
// HModem transfer for 3 to 5).
#include "devcomm/TagTransfer.h"

#include <algorithm>
#include <climits>

#include "devcomm/HComm.h"
#include "devcomm/HModem.h"
#include "devcomm/HTag.h"
#include "devcomm/HTagDataTable.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/ResultText.h"
#include "devcomm/WireConstants.h"
#include "strings/HString.h"

using wire::status::IsAccepted;

int HModemMethodForProtocol(int protocol)
{
    switch (protocol) {
    case wire::tag::ProtocolHModemHuffman: return 7;
    case wire::tag::ProtocolHModem: return 0;
    case wire::tag::ProtocolHModemDeflate: return 6;
    default: return -1;
    }
}

const char* HModemReceiveText(int result)
{
    switch (result) {
    case wire::hmodem::ResultSuccess: return "Successfully received HTag data";
    case wire::hmodem::ResultEscaped: return "Transmitter terminated HMODEM\r\n";
    case wire::hmodem::ResultStopped: return "Receiver terminated HMODEM\r\n";
    case wire::hmodem::ResultNoBlockNumber: return "Timeout while waiting for HMODEM block number\r\n";
    case wire::hmodem::ResultBadBlockNumber: return "Mismatched HMODEM block number\r\n";
    case wire::hmodem::ResultNoComplement: return "Timeout while waiting for HMODEM inverse block number\r\n";
    case wire::hmodem::ResultBadComplement: return "Mismatched HMODEM inverse block number\r\n";
    case wire::hmodem::ResultNoBlockStart: return "Timeout while waiting for HMODEM block size\r\n";
    case wire::hmodem::ResultBadBlockStart: return "Illegal HMODEM block size received\r\n";
    case wire::hmodem::ResultShortData: return "Timeout while waiting for HMODEM data block\r\n";
    case wire::hmodem::ResultNoCrc: return "Timeout while waiting for HMODEM CRC\r\n";
    case wire::hmodem::ResultBadCrc: return "Mismatched HMODEM CRC\r\n";
    case wire::hmodem::ResultTooLarge: return "Transmit HMODEM data too large\r\n";
    default: return "Error while receiving HMODEM HTag data\r\n";
    }
}

const char* HModemSendText(int result)
{
    switch (result) {
    case wire::hmodem::ResultSuccess: return "Successfully transmitted HTag data";
    case wire::hmodem::ResultNotConfirmed:
        return "HModem Download - Receiver not responding after download completion\r\n";
    case wire::hmodem::ResultNaked: return "HModem Download - Receiver NAKed download operation; terminating...\r\n";
    case wire::hmodem::ResultTimeout: return "HModem Download - Timeout while waiting for receiver response\r\n";
    case wire::hmodem::ResultNoStart: return "HModem Download - Receiver not ready to receive data\r\n";
    case wire::hmodem::ResultEscaped: return "HModem Download - Receiver terminated download\r\n";
    case wire::hmodem::ResultStopped: return "HModem Download - Transmitter terminated download\r\n";
    default: return "Error while transmitting HMODEM image\r\n";
    }
}

namespace {

constexpr const char* kReceivedCommand = "Successfully received command";
constexpr const char* kReceivedData = "Successfully received HTag data";
constexpr const char* kTransmittedData = "Successfully transmitted HTag data";
constexpr const char* kProtocolTimeout = "Timeout while waiting for protocol\r\n";

// Makes data hold at least count bytes, reading the missing ones from the
// link in one read; what is read is also appended to raw.
void ReadMissing(HSTRING* data, unsigned count, HCOMM* link, HSTRING* raw)
{
    if (data->Length >= count || !link) return;
    HSTRING piece(count, true);
    const unsigned missing = count - data->Length;
    if (!link->Read(&piece, missing, link->HeaderReadTimeout)) return;
    const unsigned got = std::min(piece.Length, missing);
    data->Append(piece.Buffer, got);
    if (raw) raw->Append(piece.Buffer, got);
}

void RemoveFront(HSTRING* data, unsigned count)
{
    data->Remove(0, std::min(count, static_cast<unsigned>(data->Length)));
}

// The next byte of a command: from the front of pending, else from the link.
bool NextByte(HSTRING* pending, HCOMM* link, unsigned char* byte)
{
    if (pending->Length > 0) {
        *byte = pending->Buffer[0];
        pending->Remove(0, 1);
        return true;
    }
    HSTRING one(4, false);
    if (!link->Read(&one, 1, link->DataReadTimeout) || one.Length == 0) return false;
    *byte = one.Buffer[0];
    return true;
}

}  // namespace

int HTAG::ReadCommandHeader(std::span<char> resultText, HSTRING* data, HSTRING* name, unsigned* count, HCOMM* link,
                            HSTRING* raw)
{
    WriteResultText(resultText, "%s", kReceivedCommand);
    if (raw) raw->Copy("");
    if (!data) return wire::status::HeaderNoSyn;
    int status = wire::status::Success;

    // SYN, then the tag byte.
    const unsigned char expected[2] = {wire::SYN, wire::frame::Tagged};
    const int failures[2] = {wire::status::HeaderNoSyn, wire::status::HeaderNoTagByte};
    for (int i = 0; i < 2; ++i) {
        if (status == wire::status::Success) {
            ReadMissing(data, 1, link, raw);
            if (data->Length < 1 || data->Buffer[0] != expected[i]) status = failures[i];
        }
        RemoveFront(data, 1);
    }

    if (status == wire::status::Success) {
        ReadMissing(data, wire::tag::CountSize, link, raw);
        if (data->Length < wire::tag::CountSize) {
            status = wire::status::HeaderShortCount;
        } else {
            uint32_t announced = 0;
            data->ReadLongAt(0, wire::tag::CountSize, &announced);
            if (count) *count = announced;
            if (link && announced > link->MaximumCommandLength) status = wire::status::HeaderTooLong;
        }
    }
    RemoveFront(data, wire::tag::CountSize);

    if (status == wire::status::Success) {
        ReadMissing(data, 1, link, raw);
        if (data->Length < 1 || data->Buffer[0] != wire::CR) status = wire::status::HeaderNoCr;
    }
    RemoveFront(data, 1);

    if (status == wire::status::Success) {
        if (!count || *count < wire::tag::NameLength) {
            status = wire::status::HeaderNoName;
        } else {
            ReadMissing(data, wire::tag::NameLength, link, raw);
            if (data->Length < wire::tag::NameLength)
                status = wire::status::HeaderNoName;
            else if (name)
                name->Copy(data->Buffer, wire::tag::NameLength);
        }
    }
    RemoveFront(data, wire::tag::NameLength);
    return status;
}

bool HTAG::ReceiveData(HSTRING* pending, std::span<char> resultText, int remaining, HSTRING* announcement)
{
    if (!Link || !Status || !pending) return false;
    HRECEIVED_DATA_LOCK lock(Status);

    // The announcement: decimal digits and the name of P, exactly.
    HSTRING token(20, true);
    int protocol = 0;
    bool overflow = false;
    bool announced = false;
    unsigned char byte;
    for (;;) {
        if (!NextByte(pending, Link, &byte)) {
            WriteResultText(resultText, "%s", kProtocolTimeout);
            break;
        }
        token.AppendChar(byte);
        --remaining;
        if (byte >= '0' && byte <= '9') {
            // Digits that overflow cannot name a protocol.
            if (protocol > (INT_MAX - (byte - '0')) / 10)
                overflow = true;
            else
                protocol = protocol * 10 + (byte - '0');
            continue;
        }
        if (token.Length == 1) {
            WriteResultText(resultText, "Bad protocol\r\n");
            break;
        }
        // The non-digit starts the parameter's name.
        const HTAG_PARAMETER* row = Parameter(PRow);
        const std::string& pName = row ? row->Name : std::string(wire::param::P);
        HSTRING nameRead(8, true);
        nameRead.AppendChar(byte);
        bool complete = true;
        while (nameRead.Length < pName.size()) {
            if (!NextByte(pending, Link, &byte)) {
                complete = false;
                break;
            }
            token.AppendChar(byte);
            nameRead.AppendChar(byte);
            --remaining;
        }
        if (!complete) {
            WriteResultText(resultText, "%s", kProtocolTimeout);
            break;
        }
        if (nameRead.CompareWhole(reinterpret_cast<const unsigned char*>(pName.data()),
                                  static_cast<unsigned>(pName.size()), true) != 0) {
            WriteResultText(resultText, "Incorrect protocol parameter name\r\n");
            break;
        }
        announced = true;
        break;
    }
    if (!announced) {
        const HTAG_PARAMETER* row = Parameter(PRow);
        if (row && row->AlwaysSent) return false;
        // No announcement: what was taken for one is the start of the items.
        protocol = wire::tag::ProtocolPlain;
        overflow = false;
        pending->Insert(token.Buffer, token.Length, 0);
        remaining += static_cast<int>(token.Length);
    } else if (announcement) {
        announcement->Copy(&token);
    }
    P = overflow ? INT_MAX : protocol;
    WriteResultText(resultText, "%s", kReceivedData);
    const unsigned expected = remaining > 0 ? static_cast<unsigned>(remaining) : 0;

    if (HModemMethodForProtocol(P) >= 0) {
        HMODEM modem(Link, Status, Handler);
        const int result = modem.Receive(pending, Link->MaximumCommandLength);
        if (result != wire::hmodem::ResultSuccess) {
            WriteResultText(resultText, "%s", HModemReceiveText(result));
            return false;
        }
        // A transfer without an accepted header keeps its padding; the count knows better.
        if (pending->Length > expected) pending->Remove(expected, pending->Length - expected);
        return true;
    }

    Status->SetProgressLevel(0);
    if (pending->MaximumSize() < expected + 2) pending->Reallocate(expected + 2, false);
    HSTRING piece(wire::tag::RawReadPiece, false);
    while (pending->Length < expected) {
        const unsigned missing = expected - pending->Length;
        piece.Length = 0;
        if (!Link->Read(&piece, std::min(missing, wire::tag::RawReadPiece), Link->DataReadTimeout) ||
            piece.Length == 0) {
            WriteResultText(resultText, "Timeout while waiting for remaining %u bytes of HTag data\r\n", missing);
            return false;
        }
        const unsigned got = std::min(piece.Length, missing);
        if (!Status->MayContinue(got, expected)) {
            WriteResultText(resultText, "Receiver terminated HTag data\r\n");
            return false;
        }
        if (!pending->Append(piece.Buffer, got)) {
            WriteResultText(resultText, "HTag data too large\r\n");
            return false;
        }
    }
    return true;
}

bool HTAG::TransmitData(HSTRING* header, HSTRING* body, std::span<char> resultText, bool waitForCompletion)
{
    if (!Link || !Status || !header || !body) return false;
    HRECEIVED_DATA_LOCK lock(Status);
    WriteResultText(resultText, "%s", kTransmittedData);

    const int method = HModemMethodForProtocol(P);
    if (method >= 0) {
        HMODEM modem(Link, Status, Handler);
        const int result = modem.Send(body, header, waitForCompletion, true, method);
        if (result != wire::hmodem::ResultSuccess) {
            WriteResultText(resultText, "%s", HModemSendText(result));
            return false;
        }
        return true;
    }

    const unsigned total = header->Length + body->Length;
    Status->SetProgressLevel(0);
    auto failed = [&](const char* text) {
        WriteResultText(resultText, "%s", text);
        return false;
    };
    if (header->Length > 0 && !Link->Write(header, 0, static_cast<int>(header->Length), true))
        return failed("Error while transmitting HTag data\r\n");
    if (!Status->MayContinue(header->Length, total)) return failed("Transmitter terminated HTag data\r\n");
    for (unsigned at = 0; at < body->Length;) {
        const unsigned piece = std::min(body->Length - at, wire::tag::RawWritePiece);
        if (!Link->Write(body, static_cast<int>(at), static_cast<int>(piece), true))
            return failed("Error while transmitting HTag data\r\n");
        at += piece;
        if (!Status->MayContinue(piece, total)) return failed("Transmitter terminated HTag data\r\n");
    }
    Status->SetProgressLevel(static_cast<int>(total));
    return true;
}

int HTAG::ReceiveCommand(HSTRING* data, std::span<char> resultText, int remaining, bool nakOnFailure)
{
    if (!data) {
        data = Payload ? Payload : DataTable;
        if (!data) return wire::status::NoPayload;
        data->Copy("");
    }
    int status;
    if (remaining > 0 && data->Length < static_cast<unsigned>(remaining) &&
        !ReceiveData(data, resultText, remaining, nullptr))
        status = wire::status::TransferFailed;
    else
        status = ParseCommand(data, false);

    if (Link) {
        if (IsAccepted(status)) {
            if (PRSPREQ != 0) Link->Write(wire::ACK);
        } else if (PRSPREQ != 0 || nakOnFailure) {
            Link->Write(wire::NAK);
        }
    }
    return status;
}

int HTAG::SendCommand(std::span<char> resultText, bool waitForCompletion)
{
    HSTRING header(64, true);
    HSTRING body(256, true);
    if (!FormatWithPayload(&header, &body, true)) return wire::status::TransferFailed;
    return TransmitData(&header, &body, resultText, waitForCompletion) ? wire::status::Success
                                                                       : wire::status::TransferFailed;
}
