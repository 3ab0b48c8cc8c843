// The application's message sink as the command handler's tests see it: it
// records what reaches each slot, and decodes every image it is handed with
// the host's decoder so a test can compare pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devcomm/Callbacks.h"
#include "devcomm/HImage.h"
#include "devcomm/TagCommands.h"
#include "tests/devcomm/ByteText.h"

namespace handlertest {

struct ReceivedImage {
    int status = 0;
    std::string text;
    int format = -1;
    int depth = 0;
    int width = 0;
    int height = 0;
    std::string bytes;    // the pixel data as handed on
    std::string decoded;  // one byte per pixel, empty when it does not decode
    int activity = -1;    // the activity code while it was handed on
};

struct RecordingApplication final : HREADER_MESSAGE_SINK {
    std::vector<ReceivedImage> images;
    std::vector<std::string> raw;
    std::vector<std::string> rawTexts;
    std::vector<std::string> decodeResults;
    std::vector<std::string> acknowledgements;
    std::vector<std::string> activities;    // RFSCAN of each report
    std::vector<std::string> unrecognised;  // name, raw and copy, joined by '|'
    std::vector<std::string> others;
    std::function<void()> onRaw;
    std::function<void()> onImage;
    const int* activityCode = nullptr;

    void ImageReceived(int* status, std::span<char> text, HTAG_IMAGE_SHIP* command) override
    {
        ReceivedImage r;
        r.status = *status;
        r.text = text.data();
        r.format = command->F;
        r.depth = command->D;
        r.width = command->OutputWidth;
        r.height = command->OutputHeight;
        r.bytes = Bytes(command->Pixels);
        if (activityCode) r.activity = *activityCode;
        HIMAGE copy;
        copy.F = command->F;
        copy.D = command->D;
        copy.OutputWidth = command->OutputWidth;
        copy.OutputHeight = command->OutputHeight;
        copy.Pixels.Copy(&command->Pixels);
        if (copy.OutputWidth > 0 && HIMAGE::DecodeData(&copy, false, false)) r.decoded = Bytes(copy.Pixels);
        images.push_back(r);
        if (onImage) onImage();
    }
    void RawDataReceived(int* status, std::span<char> text, HSTRING* data) override
    {
        EXPECT_EQ(*status, 1);
        raw.push_back(Bytes(*data));
        rawTexts.push_back(text.data());
        if (onRaw) onRaw();
    }
    void DecodeResultReceived(int*, std::span<char>, HTAG_DECODE_RESULT* c) override
    {
        decodeResults.push_back(Bytes(c->Data));
    }
    void DecodeAcknowledgeReceived(int*, std::span<char>, HTAG_DECODE_RESULT* c) override
    {
        acknowledgements.push_back(Bytes(c->Name));
    }
    void ActivityStatusReceived(int*, std::span<char>, HTAG_ACTIVITY_STATUS* c) override
    {
        activities.push_back(Bytes(c->RFSCAN));
    }
    void SystemInfoRequested(int*, std::span<char>, HTAG_SYSTEM_INFO*) override
    {
        others.push_back("SystemInfoRequested");
    }
    void MenuCommandReceived(int*, std::span<char>, HTAG_MENU_COMMAND*) override
    {
        others.push_back("MenuCommandReceived");
    }
    void UnrecognizedCommandReceived(int*, std::span<char>, HSTRING* name, HSTRING* rawBytes, HSTRING* copy) override
    {
        unrecognised.push_back(Bytes(*name) + "|" + Bytes(*rawBytes) + "|" + Bytes(*copy) +
                               (copy == rawBytes ? "|same object" : ""));
    }

    std::string AllRaw() const
    {
        std::string all;
        for (const auto& r : raw)
            all += r;
        return all;
    }
};

}  // namespace handlertest
