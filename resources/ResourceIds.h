#pragma once
// The numbers of orv32's resources: menus, accelerator tables, toolbars, string
// table entries and the commands they carry. Commands keep the numbers the
// program has always used; the framework's standard ones keep the framework's.
#include <cstdint>

namespace orv::res {

using Id = uint32_t;

// Frame and document resources (menu, accelerator table, toolbar, icon).
inline constexpr Id IDR_MAINFRAME = 2;
inline constexpr Id IDR_BITMAPTYPE = 3;
inline constexpr Id IDR_TDXTYPE = 4;
inline constexpr Id IDR_SCANTYPE = 5;

// Framework commands.
inline constexpr Id ID_FILE_NEW = 57600;
inline constexpr Id ID_FILE_OPEN = 57601;
inline constexpr Id ID_FILE_CLOSE = 57602;
inline constexpr Id ID_FILE_SAVE = 57603;
inline constexpr Id ID_FILE_SAVE_AS = 57604;
inline constexpr Id ID_FILE_PRINT_SETUP = 57606;
inline constexpr Id ID_FILE_PRINT = 57607;
inline constexpr Id ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr Id ID_FILE_MRU_FILE1 = 57616;  // up to 57631
inline constexpr Id ID_EDIT_CUT = 57635;
inline constexpr Id ID_EDIT_COPY = 57634;
inline constexpr Id ID_EDIT_PASTE = 57637;
inline constexpr Id ID_WINDOW_ARRANGE = 57649;
inline constexpr Id ID_WINDOW_CASCADE = 57650;
inline constexpr Id ID_WINDOW_TILE_HORZ = 57651;
inline constexpr Id ID_APP_ABOUT = 57664;
inline constexpr Id ID_APP_EXIT = 57665;
inline constexpr Id ID_NEXT_PANE = 57680;
inline constexpr Id ID_PREV_PANE = 57681;
inline constexpr Id ID_VIEW_TOOLBAR = 59392;
inline constexpr Id ID_VIEW_STATUS_BAR = 59393;

// The program's commands.
inline constexpr Id ID_FILE_PREFERENCES = 32771;
inline constexpr Id ID_ZOOM_IN = 32775;
inline constexpr Id ID_ZOOM_OUT = 32776;
inline constexpr Id ID_CLOSE_ALL_WINDOWS = 32777;
inline constexpr Id ID_HOLD_POWER = 32779;
inline constexpr Id ID_REMOVE_POWER_HOLD = 32780;
inline constexpr Id ID_AUTO_BAUD_DETECT = 32781;
inline constexpr Id ID_VIEW_SCAN_DATA = 32782;
inline constexpr Id ID_SCAN_COPY = 32791;
inline constexpr Id ID_CLEAR_ALL_DATA = 32793;
inline constexpr Id ID_PASTE_IMAGE = 32794;
inline constexpr Id ID_GRAY_SCALE_IMAGE = 32795;
inline constexpr Id ID_BLACK_WHITE_IMAGE = 32796;
inline constexpr Id ID_CANCEL_SNAPSHOT = 32797;
inline constexpr Id ID_SNAPSHOT = 32808;
inline constexpr Id ID_FULL_RESOLUTION = 32813;
inline constexpr Id ID_HALF_RESOLUTION = 32814;
inline constexpr Id ID_QUARTER_RESOLUTION = 32815;
inline constexpr Id ID_LARGE_CENTER_REGION = 32816;
inline constexpr Id ID_ENTIRE_IMAGE_REGION = 32817;
inline constexpr Id ID_VIEW_COMMAND_CENTER = 32818;
inline constexpr Id ID_LOAD_FIRMWARE_ROM = 32819;
inline constexpr Id ID_REPORT_FIRMWARE_REVISION = 32820;
inline constexpr Id ID_USE_AIMER = 32825;
inline constexpr Id ID_OPEN_COMM_PORT = 32829;
inline constexpr Id ID_SETMASTER = 32830;
inline constexpr Id ID_CODEWELL = 32831;
inline constexpr Id ID_TRIGGER_ON = 32834;
inline constexpr Id ID_TRIGGER_OFF = 32835;
inline constexpr Id ID_DECODE_IMAGE = 32836;
inline constexpr Id ID_SHIP_IMAGE = 32839;
inline constexpr Id ID_FRAME_BUFFER_0 = 32843;
inline constexpr Id ID_FRAME_BUFFER_1 = 32844;
inline constexpr Id ID_STOP_READER = 32853;
inline constexpr Id ID_DOWNLOAD_BOOT_CODE = 32856;
inline constexpr Id ID_ALT_STOP_READER = 32858;
inline constexpr Id ID_LOAD_FIRMWARE_RAM = 32859;
inline constexpr Id ID_TABRINE_DEVELOPER = 32860;
inline constexpr Id ID_MAIN_SCRIPT_DEVELOPER = 32861;
inline constexpr Id ID_SEND_IMAGE = 32862;
inline constexpr Id ID_PREVIEW_MODE = 32863;
inline constexpr Id ID_FORCE_BOOT_MODE = 32868;
inline constexpr Id ID_ADVANCED_PREFERENCES = 32870;
inline constexpr Id ID_HELP_TOPICS = 32872;
inline constexpr Id ID_CUSTOMER_DEFAULT = 32873;
inline constexpr Id ID_WRITE_FLASH_IMAGE = 32874;
inline constexpr Id ID_READ_FLASH_IMAGE = 32875;
inline constexpr Id ID_UNASSIGNED_BUTTON = 32877;  // a toolbar button that no menu, prompt or handler knows
inline constexpr Id ID_SELECT_ALL = 32879;
inline constexpr Id ID_SCRIPT_WINDOW = 32880;
inline constexpr Id ID_SNR_CALCULATOR = 32882;

// Status bar panes: 0 is the message pane.
inline constexpr Id ID_SEPARATOR = 0;
inline constexpr Id ID_INDICATOR_PORT = 201;
inline constexpr Id ID_INDICATOR_CURSOR = 202;
inline constexpr Id ID_INDICATOR_ZOOM = 203;
inline constexpr Id ID_INDICATOR_COLOR = 204;

// The status bar's own window id (the View > Status Bar command's number).
inline constexpr Id AFX_IDW_STATUS_BAR = 59393;

// Strings without a command.
inline constexpr Id AFX_IDS_APP_TITLE = 57344;
inline constexpr Id AFX_IDS_OPENFILE = 61440;
inline constexpr Id AFX_IDS_SAVEFILE = 61441;
inline constexpr Id AFX_IDS_IDLEMESSAGE = 57345;

}  // namespace orv::res
