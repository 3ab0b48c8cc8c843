#include "resources/StringResources.h"

#include <array>

namespace orv::res {

namespace {

struct StringEntry {
    Id id;
    const char* text;
};

constexpr auto kStrings = std::to_array<StringEntry>({
    {AFX_IDS_APP_TITLE, "Orvane"},
    {AFX_IDS_IDLEMESSAGE, "Ready"},
    {AFX_IDS_OPENFILE, "Open"},

    {ID_INDICATOR_PORT, "                                      "},  // 38 blanks
    {ID_INDICATOR_CURSOR, "                  "},                    // 18
    {ID_INDICATOR_ZOOM, "                      "},                  // 22
    {ID_INDICATOR_COLOR, "                                "},       // 32

    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_CLOSE, "Close the active document\nClose"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_FILE_SAVE_AS, "Save the active document with a new name\nSave As"},
    {ID_FILE_PRINT_SETUP, "Change the printer and printing options\nPage Setup"},
    {ID_FILE_PRINT, "Print the active document\nPrint"},
    {ID_FILE_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
    {ID_FILE_MRU_FILE1, "Open this document"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_NEXT_PANE, "Switch to the next window pane\nNext Pane"},
    {ID_PREV_PANE, "Switch back to the previous window pane\nPrevious Pane"},
    {ID_EDIT_CUT, "Cut the selection and put it on the Clipboard\nCut"},
    {ID_EDIT_COPY, "Copy the selection and put it on the Clipboard\nCopy"},
    {ID_EDIT_PASTE, "Insert Clipboard contents\nPaste"},
    {ID_WINDOW_ARRANGE, "Arrange icons at the bottom of the window\nArrange Icons"},
    {ID_WINDOW_CASCADE, "Arrange windows so they overlap\nCascade Windows"},
    {ID_WINDOW_TILE_HORZ, "Arrange windows as non-overlapping tiles\nTile Windows"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},

    {ID_FILE_PREFERENCES, "Select Orvane preferences."},
    {ID_ADVANCED_PREFERENCES, "Select advanced Orvane preferences."},
    {ID_OPEN_COMM_PORT, "Choose the serial port and its settings\nOpen Comm Port"},
    {ID_ZOOM_IN, "Enlarge the image\nZoom In"},
    {ID_ZOOM_OUT, "Reduce the image\nZoom Out"},
    {ID_CLOSE_ALL_WINDOWS, "Close every image window\nClose All Windows"},
    {ID_HOLD_POWER, "Keep the unit powered\nHold Power"},
    {ID_REMOVE_POWER_HOLD, "Let the unit power down\nRemove Power Hold"},
    {ID_AUTO_BAUD_DETECT, "Find the device's baud rate and framing and identify it\nAuto Baud Detect"},
    {ID_VIEW_SCAN_DATA, "Show or hide the scan data window\nScan Data Window"},
    {ID_SCAN_COPY, "Copy the scan data to the Clipboard\nCopy"},
    {ID_CLEAR_ALL_DATA, "Clear the scan data window\nClear All Data"},
    {ID_PASTE_IMAGE, "Open the bitmap on the Clipboard as a new image\nPaste Image"},
    {ID_GRAY_SCALE_IMAGE, "Capture 8-bit gray scale images\nGray Scale Image"},
    {ID_BLACK_WHITE_IMAGE, "Capture 1-bit black and white images\nBlack & White Image"},
    {ID_CANCEL_SNAPSHOT, "Cancel the prepared snapshot\nCancel Snapshot"},
    {ID_SNAPSHOT, "Prepare the imager to take a snapshot.\nSnapshot"},
    {ID_FULL_RESOLUTION, "Capture every pixel\nFull Resolution"},
    {ID_HALF_RESOLUTION, "Capture every second pixel\nHalf Resolution"},
    {ID_QUARTER_RESOLUTION, "Capture every fourth pixel\nQuarter Resolution"},
    {ID_LARGE_CENTER_REGION, "Capture the center three quarters of the image\nLarge Center Region"},
    {ID_ENTIRE_IMAGE_REGION, "Capture the entire image\nEntire Image Region"},
    {ID_VIEW_COMMAND_CENTER, "Show or hide the Command Center\nSerial Command Window"},
    {ID_LOAD_FIRMWARE_ROM, "Load a firmware file into the device's ROM\nLoad Firmware"},
    {ID_REPORT_FIRMWARE_REVISION, "Show the device's firmware revision\nFirmware Revision"},
    {ID_USE_AIMER, "Light the aimer while an image is captured\nUse Aimer"},
    {ID_SETMASTER, "Start the Setmaster Application (if installed)\nLaunch Setmaster"},
    {ID_CODEWELL, "Run Codewell application (if installed)\nLaunch Codewell"},
    {ID_TRIGGER_ON, "Trigger the device over the serial port\nTrigger On"},
    {ID_TRIGGER_OFF, "Release the serial trigger\nTrigger Off"},
    {ID_DECODE_IMAGE, "Decode the barcodes in the active image\nDecode Image"},
    {ID_SHIP_IMAGE, "Send the active image to the device\nShip Image"},
    {ID_FRAME_BUFFER_0, "Ship images into frame buffer 0"},
    {ID_FRAME_BUFFER_1, "Ship images into frame buffer 1"},
    {ID_STOP_READER, "Stop the running device operation\nStop Reader"},
    {ID_ALT_STOP_READER, "Stop the running device operation\nStop Reader"},
    {ID_DOWNLOAD_BOOT_CODE, "Load new boot code into the device\nDownload Boot Code"},
    {ID_LOAD_FIRMWARE_RAM, "Load a firmware file into the device's RAM\nLoad Firmware Into RAM"},
    {ID_TABRINE_DEVELOPER, "Develop Tabrine scripts\nTabrine Developer"},
    {ID_MAIN_SCRIPT_DEVELOPER, "Develop main scripts\nMain Script Developer"},
    {ID_SEND_IMAGE, "Send a bitmap or JPEG file to the device\nSend Image"},
    {ID_PREVIEW_MODE, "Show a continuous preview of the imager's picture\nPreview Mode"},
    {ID_FORCE_BOOT_MODE, "Hold the reader in its boot loader while it is power cycled\nForce Boot Mode"},
    {ID_HELP_TOPICS, "List Help topics\nHelp Topics"},
    {ID_CUSTOMER_DEFAULT, "Send the customer default menu command\nCustomer Defaults"},
    {ID_WRITE_FLASH_IMAGE, "Write a flash image file into the device\nWrite Flash Image"},
    {ID_READ_FLASH_IMAGE, "Read the device's flash image\nRead Flash Image"},
    {ID_SELECT_ALL, "Select everything\nSelect All"},
    {ID_SCRIPT_WINDOW, "Open the script window\nScript Window"},
    {ID_SNR_CALCULATOR, "Measure the signal-to-noise ratio of a region\nSNR Calculator"},
});

}  // namespace

const char* LoadResourceString(Id id)
{
    for (const StringEntry& s : kStrings)
        if (s.id == id) return s.text;
    return nullptr;
}

}  // namespace orv::res
