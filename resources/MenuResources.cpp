#include "resources/MenuResources.h"

#include <array>

namespace orv::res {

namespace {

constexpr MenuEntry Item(Id command, const char* text) { return {MenuKind::Item, command, text}; }
constexpr MenuEntry Popup(const char* text) { return {MenuKind::Popup, 0, text}; }
constexpr MenuEntry Separator() { return {MenuKind::Separator, 0, nullptr}; }
constexpr MenuEntry End() { return {MenuKind::EndPopup, 0, nullptr}; }

// Pieces the four menus share, spelled once.
#define ORV_FILE_TAIL(preferences)                                                                                     \
    Separator(), Item(ID_FILE_MRU_FILE1, "Recent File"), Separator(), Item(ID_FILE_PREFERENCES, preferences),          \
        Item(ID_ADVANCED_PREFERENCES, "Advanced Preferences..."), Item(ID_APP_EXIT, "E&xit")

#define ORV_DOCUMENT_FILE                                                                                              \
    Popup("&File"), Item(ID_FILE_OPEN, "&Open...\tCtrl+O"), Item(ID_FILE_CLOSE, "&Close"),                             \
        Item(ID_FILE_SAVE, "&Save\tCtrl+S"), Item(ID_FILE_SAVE_AS, "Save &As..."), Separator(),                        \
        Item(ID_FILE_PRINT, "&Print...\tCtrl+P"), Item(ID_FILE_PRINT_PREVIEW, "Print Pre&view"),                       \
        Item(ID_FILE_PRINT_SETUP, "P&rint Setup..."), Separator(), Item(ID_OPEN_COMM_PORT, "Open &Comm Port..."),      \
        Item(ID_CLOSE_ALL_WINDOWS, "C&lose All Windows"), ORV_FILE_TAIL("Pr&eferences..."), End()

#define ORV_EDIT_STOP                                                                                                  \
    Item(ID_PASTE_IMAGE, "Paste Image\tCtrl+W"), Item(ID_STOP_READER, "Stop Reader"),                                  \
        Item(ID_ALT_STOP_READER, "Alt Stop Reader"), Item(ID_SELECT_ALL, "Select &All")

#define ORV_VIEW_ITEMS                                                                                                 \
    Item(ID_VIEW_TOOLBAR, "&Toolbar"), Item(ID_VIEW_STATUS_BAR, "&Status Bar"),                                        \
        Item(ID_VIEW_SCAN_DATA, "Scan &Data Window"), Item(ID_VIEW_COMMAND_CENTER, "Serial C&ommand Window")

#define ORV_DEVICE_ITEMS                                                                                               \
    Item(ID_AUTO_BAUD_DETECT, "&Auto Baud Detect\tF10"), Item(ID_HOLD_POWER, "H&old Power"),                           \
        Item(ID_REMOVE_POWER_HOLD, "&Remove Power Hold"), Separator(), Item(ID_SNAPSHOT, "&SnapShot\tF9"),             \
        Popup("SnapShot &Properties"), Item(ID_FULL_RESOLUTION, "&Full Resolution"),                                   \
        Item(ID_HALF_RESOLUTION, "&Half Resolution"), Item(ID_QUARTER_RESOLUTION, "&Quarter Resolution"), Separator(), \
        Item(ID_ENTIRE_IMAGE_REGION, "&Entire Image Region (659x494)"),                                                \
        Item(ID_LARGE_CENTER_REGION, "&Large Center Region (493x371)"), Separator(),                                   \
        Item(ID_GRAY_SCALE_IMAGE, "&Gray Scale Image"), Item(ID_BLACK_WHITE_IMAGE, "&Black && White Image"),           \
        Separator(), Item(ID_USE_AIMER, "&Use Aimer During Image Capture"), End(),                                     \
        Item(ID_CANCEL_SNAPSHOT, "&Cancel Snapshot"), Item(ID_PREVIEW_MODE, "Preview Mode"), Separator(),              \
        Item(ID_LOAD_FIRMWARE_ROM, "Loa&d Firmware File into ROM..."),                                                 \
        Item(ID_LOAD_FIRMWARE_RAM, "Load Firmware File Into RAM"),                                                     \
        Item(ID_REPORT_FIRMWARE_REVISION, "Re&port Device Firmware Revision"), Separator(),                            \
        Item(ID_TRIGGER_ON, "&Trigger On"), Item(ID_TRIGGER_OFF, "Tr&igger Off"), Separator(),                         \
        Item(ID_SEND_IMAGE, "Send Image"), Item(ID_DOWNLOAD_BOOT_CODE, "Download Boot Code"),                          \
        Item(ID_FORCE_BOOT_MODE, "Force Reader To Boot Mode"),                                                         \
        Item(ID_CUSTOMER_DEFAULT, "Send Customer Default Menu Command"),                                               \
        Item(ID_WRITE_FLASH_IMAGE, "Write Flash Image"), Item(ID_READ_FLASH_IMAGE, "Read Flash Image")

#define ORV_SHIP_ITEMS                                                                                                 \
    Separator(), Item(ID_SHIP_IMAGE, "S&hip Image to Serial Port"), Popup("Ship Image P&roperties"),                   \
        Item(ID_FRAME_BUFFER_0, "Send To Frame Buffer 0"), Item(ID_FRAME_BUFFER_1, "Send To Frame Buffer 1"), End()

#define ORV_TOOLS_SIBLINGS                                                                                             \
    Item(ID_SETMASTER, "&Setmaster"), Item(ID_CODEWELL, "&Codewell"), Item(ID_DECODE_IMAGE, "&Decode Image")

#define ORV_DOCUMENT_TOOLS                                                                                             \
    ORV_TOOLS_SIBLINGS, Item(ID_TABRINE_DEVELOPER, "&Tabrine"), Item(ID_MAIN_SCRIPT_DEVELOPER, "&Main Script Developer")

#define ORV_WINDOW                                                                                                     \
    Popup("&Window"), Item(ID_WINDOW_CASCADE, "&Cascade"), Item(ID_WINDOW_TILE_HORZ, "&Tile"),                         \
        Item(ID_WINDOW_ARRANGE, "&Arrange Icons"), Item(ID_CLOSE_ALL_WINDOWS, "C&lose All Windows"), End()

#define ORV_HELP Popup("&Help"), Item(ID_APP_ABOUT, "&About Orvane..."), Item(ID_HELP_TOPICS, "&Help Topics"), End()

constexpr auto kMainFrame = std::to_array<MenuEntry>({
    Popup("&File"),
    Item(ID_FILE_OPEN, "&Open...\tCtrl+O"),
    Separator(),
    Item(ID_FILE_PRINT_SETUP, "P&rint Setup..."),
    Item(ID_OPEN_COMM_PORT, "Open &Comm Port..."),
    ORV_FILE_TAIL("&Preferences"),
    End(),
    Popup("&Edit"),
    ORV_EDIT_STOP,
    End(),
    Popup("&View"),
    ORV_VIEW_ITEMS,
    End(),
    Popup("&Device"),
    ORV_DEVICE_ITEMS,
    End(),
    Popup("&Tools"),
    ORV_TOOLS_SIBLINGS,
    Item(ID_TABRINE_DEVELOPER, "&Tabrine Developer"),
    Item(ID_MAIN_SCRIPT_DEVELOPER, "Main Script Developer"),
    End(),
    ORV_HELP,
});

// Bitmap and TDX documents differ only in the SNR Calculator of the bitmap's Tools menu.
// Their Copy has no key: Ctrl+C is the scan data's Copy.
#define ORV_IMAGE_MENU(...)                                                                                            \
    ORV_DOCUMENT_FILE, Popup("&Edit"), Item(ID_EDIT_COPY, "&Copy"), Item(ID_EDIT_PASTE, "&Paste\tCtrl+V"),             \
        ORV_EDIT_STOP, End(), Popup("&View"), ORV_VIEW_ITEMS, Separator(), Item(ID_ZOOM_IN, "Zoom &In"),               \
        Item(ID_ZOOM_OUT, "Zoom &Out"), End(), Popup("&Device"), ORV_DEVICE_ITEMS, ORV_SHIP_ITEMS, End(),              \
        Popup("&Tools"), ORV_DOCUMENT_TOOLS __VA_ARGS__, End(), ORV_WINDOW, ORV_HELP

constexpr auto kBitmap = std::to_array<MenuEntry>({ORV_IMAGE_MENU(, Item(ID_SNR_CALCULATOR, "&SNR Calculator"))});
constexpr auto kTdx = std::to_array<MenuEntry>({ORV_IMAGE_MENU()});

constexpr auto kScan = std::to_array<MenuEntry>({
    ORV_DOCUMENT_FILE,
    Popup("&Edit"),
    Item(ID_EDIT_CUT, "Cu&t\tCtrl+X"),
    Item(ID_SCAN_COPY, "&Copy\tCtrl+C"),
    Item(ID_EDIT_PASTE, "&Paste\tCtrl+V"),
    Item(ID_CLEAR_ALL_DATA, "C&lear All Data\tCtrl+Del"),
    Separator(),
    ORV_EDIT_STOP,
    End(),
    Popup("&View"),
    ORV_VIEW_ITEMS,
    End(),
    Popup("&Device"),
    ORV_DEVICE_ITEMS,
    End(),
    Popup("&Tools"),
    ORV_DOCUMENT_TOOLS,
    Item(ID_SCRIPT_WINDOW, "&Script Window"),
    End(),
    ORV_WINDOW,
    ORV_HELP,
});

const std::array<MenuResource, 4> kMenus = {{
    {IDR_MAINFRAME, kMainFrame},
    {IDR_BITMAPTYPE, kBitmap},
    {IDR_TDXTYPE, kTdx},
    {IDR_SCANTYPE, kScan},
}};

}  // namespace

const MenuResource* FindMenu(Id id)
{
    for (const MenuResource& menu : kMenus)
        if (menu.id == id) return &menu;
    return nullptr;
}

std::span<const MenuResource> Menus() { return kMenus; }

}  // namespace orv::res
