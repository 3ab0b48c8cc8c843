// What the device can do, from a fixed series of questions. The mandatory
// ones (wake-up, beeper off, matrix, image ship, Aztec, PDF417, the device type
// of a matrix device, beeper on) end the series when they go unanswered; the
// rest only fill in what they can. An identification that ends early leaves
// the beeper off, as the device was told at the start.
#include "devcomm/DeviceCommandHandler.h"

#include "devcomm/HComm.h"
#include "devcomm/HTransferStatus.h"
#include "devcomm/ProductTables.h"
#include "devcomm/WireConstants.h"
#include "framework/ScopedValue.h"

namespace {

constexpr const char* MatrixTag = "MATCMD";

bool AckBeforeTerminator(const HSTRING& reply, unsigned minimumLength)
{
    return reply.Length >= minimumLength && reply.Buffer[reply.Length - 2] == wire::ACK;
}

bool MatrixAnswer(HSTRING* reply)
{
    unsigned at = 0;
    if (!reply->Find(reinterpret_cast<const unsigned char*>(MatrixTag), 6, false, 1, &at)) return false;
    // Scan data that arrived before the answer is not part of it.
    reply->Remove(0, at);
    return reply->Length >= 8 && reply->Buffer[reply->Length - 1] == '.' &&
           reply->Buffer[reply->Length - 2] == wire::ACK;
}

// A value that ends in its ACK, with the ACK dropped; false for anything else.
bool AcknowledgedValue(HSTRING* value)
{
    if (value->Length <= 1 || value->Buffer[value->Length - 1] != wire::ACK) return false;
    value->Remove(value->Length - 1, 1);
    return true;
}

// The revision starts at its first digit and loses a closing quote.
void TrimRevision(HSTRING* value)
{
    unsigned first = 0;
    while (first < value->Length && !IsDecimalDigit(value->Buffer[first]))
        ++first;
    value->Remove(0, first);
    if (value->Length > 0 && value->Buffer[value->Length - 1] == '"') value->Remove(value->Length - 1, 1);
}

const char* Text(const HSTRING& s) { return reinterpret_cast<const char*>(s.Buffer); }

}  // namespace

bool HDEVICE_COMMAND_HANDLER::IdentifyDevice()
{
    const ScopedValue running(IdentificationRunning, true);
    bool identified = false;
    {
        AddressPrefix = false;
        HRECEIVED_DATA_LOCK lock(StatusInterface);
        MatrixCommands = false;
        ImageShip = false;
        AztecSymbols = false;
        AddressCount = 0;
        RevisionText.Copy("");
        ProductNameText.Copy("");
        Products->ClearCurrentRow();

        HSTRING reply(120, true);
        // A scan the device read meanwhile is no part of an answer: it is handed
        // on, not lost with the reply.
        auto menu = [&](const char* command) {
            const bool complete = SendMenuCommand(command, &reply);
            HandOnBesideAnswer(&reply, command, false, complete);
            return complete;
        };
        auto yCommand = [&](const char* command) {
            HandOnBesideAnswer(&reply, command, true, SendYCommand(command, &reply, -1));
        };
        auto series = [&]() -> bool {
            if (!WakeupOnce() || !menu(wire::menu::BeeperOff)) return false;

            if (!menu(wire::menu::MatrixQuery)) return false;
            MatrixCommands = MatrixAnswer(&reply);

            if (QueryMenuSetting(wire::menu::Revision, &reply, true, true) && AcknowledgedValue(&reply)) {
                TrimRevision(&reply);
                RevisionText.Copy(&reply);
            }

            if (MatrixCommands) {
                if (QueryMenuSetting(wire::menu::ProductName, &reply, true, true) && AcknowledgedValue(&reply))
                    ProductNameText.Copy(&reply);
                Products->Lookup(Text(RevisionText), Text(ProductNameText));
            } else if (Products->Lookup(Text(RevisionText), nullptr)) {
                ProductNameText.Copy(&Products->ProductName);
            }

            if (!menu(wire::menu::ImageShipQuery)) return false;
            ImageShip = AckBeforeTerminator(reply, 8);
            if (!menu(wire::menu::AztecQuery)) return false;
            AztecSymbols = AckBeforeTerminator(reply, 8);
            if (!menu(wire::menu::Pdf417Query)) return false;

            if (MatrixCommands) {
                int kind = -1;
                int type = 0;
                if (!QueryDeviceType(&kind, &type)) return false;
                // Boot code answers no Y questions.
                if (kind == 0) {
                    yCommand(wire::menu::TabrineQuery);
                    yCommand(wire::menu::ScriptQuery);
                    QueryYSetting(wire::menu::ProductName, &reply, true, true);
                }
            }

            menu(wire::menu::CurrentTableOfAll);
            if (menu(wire::menu::ScannerListQuery)) ReadScannerAddresses(reply);
            SelectScannerAddress(false);

            if (MatrixCommands)
                for (const char* tag :
                     {wire::menu::RomSize, wire::menu::RamSize, wire::menu::ApplicationSize, wire::menu::BootCodeSize})
                    QueryMenuSetting(tag, &reply, true, true);

            return menu(wire::menu::BeeperOn);
        };
        identified = series();
    }
    if (identified && StatusInterface) StatusInterface->DeviceDetected();
    return identified;
}

// "LSTSCN" address RS address ... ACK terminator.
void HDEVICE_COMMAND_HANDLER::ReadScannerAddresses(const HSTRING& reply)
{
    if (reply.Length < 9 || reply.Buffer[reply.Length - 2] != wire::ACK) return;
    ClearScannerAddresses();
    const unsigned char* list = reply.Buffer + wire::tag::NameLength;
    const unsigned length = reply.Length - wire::tag::NameLength - 2;
    unsigned start = 0;
    for (unsigned i = 0; i <= length; ++i) {
        if (i == length || list[i] == wire::RS) {
            AddScannerAddress(list + start, i - start);
            start = i + 1;
        }
    }
}

void HDEVICE_COMMAND_HANDLER::ClearScannerAddresses() { AddressCount = 0; }

void HDEVICE_COMMAND_HANDLER::AddScannerAddress(const unsigned char* text, unsigned length)
{
    if (AddressCount == static_cast<int>(Addresses.size()))
        for (int i = 0; i < 10; ++i)
            Addresses.push_back(std::make_unique<HSTRING>(20, true));
    Addresses[static_cast<size_t>(AddressCount++)]->Copy(text, length);
}

const HSTRING* HDEVICE_COMMAND_HANDLER::ListedScannerAddress(int index) const
{
    if (index < 0 || index >= AddressCount) return nullptr;
    return Addresses[static_cast<size_t>(index)].get();
}

bool HDEVICE_COMMAND_HANDLER::SelectScannerAddress(bool refresh)
{
    if (refresh) IdentifyDevice();
    AddressPrefix = false;
    for (int i = 0; i < AddressCount && !AddressPrefix; ++i)
        AddressPrefix = Addresses[static_cast<size_t>(i)]->CompareWhole(&ScannerAddressText, false) == 0;
    return AddressPrefix;
}

bool HDEVICE_COMMAND_HANDLER::SetScannerAddress(const HSTRING* address, bool refresh)
{
    if (address)
        ScannerAddressText.Copy(address);
    else
        ScannerAddressText.Copy("");
    return SelectScannerAddress(refresh);
}

bool HDEVICE_COMMAND_HANDLER::SupportsMatrixCommands(bool refresh)
{
    if (refresh) IdentifyDevice();
    return MatrixCommands;
}

bool HDEVICE_COMMAND_HANDLER::SupportsImageShip(bool refresh)
{
    if (refresh) IdentifyDevice();
    return ImageShip;
}

bool HDEVICE_COMMAND_HANDLER::SupportsAztecSymbols(bool refresh)
{
    if (refresh) IdentifyDevice();
    return AztecSymbols;
}
