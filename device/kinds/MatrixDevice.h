#pragma once
// The 2-D matrix imager. It speaks the image device's whole-picture transfers,
// turns the device's menu updates on and off, chooses its defaults command by
// what the product is, and loads binary firmware and boot-code images through
// the command handler's downloads instead of flashing Intel-hex records.
//
// Its runtime class declares CDevice as its base, as the product table expects:
// a kind-of test for CImageDevice answers false although the C++ class derives
// from it.
#include <functional>
#include <span>
#include <vector>

#include "device/kinds/ImageDevice.h"

class CMatrixDevice : public CImageDevice {
    ORV_DECLARE_RUNTIME_CLASS(CMatrixDevice)

public:
    // Dynamic creation: every sink of the command handler null.
    CMatrixDevice() = default;

    // "MNUUPD0!" and "MNUUPD1!" over the object's own menu exchange; the reply
    // is not looked at.
    void SendMenuUpdateOff() override;
    void SendMenuUpdateOn() override;
    // The tilde form for a product the data file marks linear, or for a device
    // with matrix commands and no Aztec symbols (the handler's cached answers);
    // otherwise the image device's.
    void GetDefaultsText(CString* out) override;
    // The base write, neither wrapped nor holding the lock between its exchanges.
    BOOL WriteSettings(CString configuration, CStringArray* nakTags, CStringArray* enqTags, CStringArray* otherTags,
                       IOperationReport* report) override;

    // A binary image ("*.moc", "*.bin", "*.axf") chosen in the flash file
    // dialog, which starts in and remembers the profile's "InitFlashDir", sent
    // by the command handler's application download while a four-step window
    // shows its progress. *reconnect false. message: the download's text, or
    // why no download happened; a cancelled prompt leaves it as it was.
    BOOL SelectAndFlashFirmware(CString& message, int compressionMethod, bool* reconnect, bool waitForStorage,
                                bool toFlash) override;
    // The same for boot code ("*.bin", "*.axf", "InitBootFlashDir", the handler's
    // boot-code download), after two warnings that both need OK.
    BOOL SelectAndFlashBootCode(CString& message, int compressionMethod, bool waitForCompletion) override;

private:
    struct BinaryPrompt;
    using Download = std::function<bool(const std::vector<BYTE>& image, std::span<char> result)>;
    // The prompt, the step window and the file, around one download.
    BOOL SelectAndDownload(const BinaryPrompt& prompt, CString& message, const Download& download);
};
