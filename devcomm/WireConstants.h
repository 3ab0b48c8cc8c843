// The device protocol's wire values, shared by the host library and the device
// simulator. Both sides include this one header so that a byte, a name or a
// status code is spelled once; a misreading of the protocol itself is caught by
// the independent frame reader kept with the tests, not by this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wire {

// ---------------------------------------------------------------------------
// Control bytes
inline constexpr uint8_t NUL = 0x00;
inline constexpr uint8_t SOH = 0x01;
inline constexpr uint8_t STX = 0x02;
inline constexpr uint8_t EOT = 0x04;
inline constexpr uint8_t ENQ = 0x05;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t LF = 0x0A;
inline constexpr uint8_t CR = 0x0D;
inline constexpr uint8_t NAK = 0x15;
inline constexpr uint8_t SYN = 0x16;
inline constexpr uint8_t ESC = 0x1B;
inline constexpr uint8_t GS = 0x1D;
inline constexpr uint8_t RS = 0x1E;

// A byte received with a parity error, when error replacement is on; the
// framing detection reads it as a marker of the wrong parity.
inline constexpr uint8_t ParityErrorByte = 0x1F;

// ---------------------------------------------------------------------------
// Command frames: SYN and a kind byte.
namespace frame {
inline constexpr uint8_t Menu = 'M';        // SYN 'M' CR, then the command with its own terminator
inline constexpr uint8_t NonMenu = 'N';     // SYN 'N' channel ',' command CR
inline constexpr uint8_t Y = 'Y';           // SYN 'Y' CR, then the command
inline constexpr uint8_t Wakeup = 'C';      // SYN 'C' CR; answered ACK, NAK and two status bytes
inline constexpr uint8_t TriggerOn = 'T';   // SYN 'T' CR
inline constexpr uint8_t TriggerOff = 'U';  // SYN 'U' CR
inline constexpr uint8_t Tagged = 0xFE;     // SYN 0xFE count(4, LE) CR name(6) ...
// The loader's link frames for flashing: SYN letter [rate in decimal] CR.
inline constexpr uint8_t LinkQuery = 'G';   // SYN 'G' rate CR; ACK when the loader takes the rate
inline constexpr uint8_t LinkSwitch = 'E';  // SYN 'E' rate CR; switches to it
inline constexpr uint8_t LinkFixed = 'A';   // SYN 'A' CR; switches to the loader's fixed link
inline constexpr uint8_t LinkEnd = 'I';     // SYN 'I' CR; ends the fast link
// A compiled script to run at once: SYN 'W' CR "SCRIPTDOWN." 0 0, the image's
// length (16 bits, little-endian) and the image.
inline constexpr uint8_t ScriptDownload = 'W';
inline constexpr char ScriptDownloadName[] = "SCRIPTDOWN.";
inline constexpr unsigned ScriptDownloadMaximum = 0xFFFF;

// Terminators that end a menu command and its reply; a Y reply takes the first two only.
inline constexpr std::string_view MenuTerminators = ".!@&";
inline constexpr std::string_view YTerminators = ".!";
inline constexpr uint8_t Query = '?';         // "TAG?." asks for the current value
inline constexpr uint8_t CurrentValue = '$';  // "TAG$!" asks without a status byte in the reply
}  // namespace frame

// ---------------------------------------------------------------------------
// Tagged command frame
namespace tag {
inline constexpr unsigned FrameHeaderSize = 7;  // SYN, 0xFE, 4 count bytes, CR
inline constexpr unsigned CountOffset = 2;
inline constexpr unsigned CountSize = 4;
inline constexpr unsigned CrOffset = 6;
inline constexpr unsigned NameLength = 6;

// Protocol values of P: how the items, GS and payload travel.
inline constexpr int ProtocolRaw = 0;            // class raw header + payload, no frame
inline constexpr int ProtocolRawStuffed = 1;     // raw, payload ESC-stuffed and ended by EOT
inline constexpr int ProtocolPlain = 2;          // tagged frame, data follow directly
inline constexpr int ProtocolHModemHuffman = 3;  // HModem, compression method 7
inline constexpr int ProtocolHModem = 4;         // HModem, no compression
inline constexpr int ProtocolHModemDeflate = 5;  // HModem, compression method 6
inline constexpr int ProtocolMinimum = 2;
inline constexpr int ProtocolMaximum = 5;

// Pieces of raw data: a sender writes at most this much per write, a receiver reads at most that.
inline constexpr unsigned RawWritePiece = 2048;
inline constexpr unsigned RawReadPiece = 10000;

// Default link words.
inline constexpr unsigned DefaultReadTimeoutMs = 1000;
inline constexpr unsigned DefaultDataReadTimeoutMs = 1000;
inline constexpr unsigned DefaultFlashDataReadTimeoutMs = 1000;
inline constexpr unsigned DefaultHeaderReadTimeoutMs = 2000;
inline constexpr unsigned DefaultLongTimeoutMs = 20000;
inline constexpr unsigned DefaultMaximumCommandLength = 8388608;

// Status bits OR-ed into the status of an image shipped as IMGSHV or IMGSHX.
inline constexpr int ImageShipVFlag = 0x200;
inline constexpr int ImageShipXFlag = 0x400;
}  // namespace tag

// Parameter names. Names are matched without regard to letter case.
namespace param {
// Standard rows of every tagged command, in registration order.
inline constexpr const char* P = "P";
inline constexpr const char* REQP = "REQP";
inline constexpr const char* CR = "CR";
inline constexpr const char* RSPREQ = "RSPREQ";
inline constexpr const char* PRSPREQ = "PRSPREQ";
inline constexpr const char* DEVADDR = "DEVADDR";
inline constexpr const char* DEVNAME = "DEVNAME";

// Parameters of the command classes.
inline constexpr const char* FILE = "FILE";
inline constexpr const char* WG = "WG";
inline constexpr const char* DEF = "DEF";
inline constexpr const char* CMP = "CMP";
inline constexpr const char* STORE = "STORE";
inline constexpr const char* STARTADDRESS = "STARTADDRESS";
inline constexpr const char* SIZE = "SIZE";
inline constexpr const char* BOOTMODEFLASHIMAGE = "BOOTMODEFLASHIMAGE";
inline constexpr const char* CRC = "CRC";
inline constexpr const char* REBOOT = "REBOOT";
inline constexpr const char* OVERRIDEAPPTYPE = "OVERRIDEAPPTYPE";
inline constexpr const char* OVERRIDEDEVTYPE = "OVERRIDEDEVTYPE";
inline constexpr const char* INDICATORS = "INDICATORS";
inline constexpr const char* STOPAFTERDOWNLOAD = "STOPAFTERDOWNLOAD";
inline constexpr const char* SAVESERIALNUMBERS = "SAVESERIALNUMBERS";
inline constexpr const char* IGNTYP = "IGNTYP";
inline constexpr const char* CID = "CID";
inline constexpr const char* AID = "AID";
inline constexpr const char* HOSTACK = "HOSTACK";
inline constexpr const char* WCHAR = "WCHAR";
inline constexpr const char* INDREQ = "INDREQ";
inline constexpr const char* SEQNUM = "SEQNUM";
inline constexpr const char* IMD = "IMD";
inline constexpr const char* GRT = "GRT";
inline constexpr const char* FC = "FC";
inline constexpr const char* BTM = "BTM";
inline constexpr const char* IMGX = "IMGX";
inline constexpr const char* IMGY = "IMGY";
inline constexpr const char* IMGD = "IMGD";
inline constexpr const char* MODEL = "MODEL";
inline constexpr const char* SERNUM = "SERNUM";
inline constexpr const char* FPNUM = "FPNUM";
inline constexpr const char* FREV = "FREV";
inline constexpr const char* EFAM = "EFAM";
inline constexpr const char* E5MOD = "E5MOD";
inline constexpr const char* E5FREV = "E5FREV";
inline constexpr const char* E5SER = "E5SER";
inline constexpr const char* CMDRSPREQ = "CMDRSPREQ";
inline constexpr const char* ACTIVITY = "ACTIVITY";
inline constexpr const char* PROCESSED = "PROCESSED";
inline constexpr const char* TOTAL = "TOTAL";
inline constexpr const char* RFSCAN = "RFSCAN";
inline constexpr const char* TYPE = "TYPE";
inline constexpr const char* PASSWORD = "PASSWORD";  // BOTMOD, FLSMOD
inline constexpr const char* T = "T";                // TRGEVT: trigger state 0..3

// Columns of the calibration table.
inline constexpr const char* DATE = "DATE";
inline constexpr const char* TIME = "TIME";
inline constexpr const char* CALDATA = "CALDATA";
inline constexpr const char* DESC = "DESC";
}  // namespace param

// Command names (six characters).
namespace command {
inline constexpr const char* KSLSMS = "KSLSMS";
inline constexpr const char* KSLRMS = "KSLRMS";
inline constexpr const char* KSLLMS = "KSLLMS";
inline constexpr const char* KSLSES = "KSLSES";
inline constexpr const char* KSLRES = "KSLRES";
inline constexpr const char* KSLLES = "KSLLES";
inline constexpr const char* KSLSHC = "KSLSHC";
inline constexpr const char* KSLSHD = "KSLSHD";
inline constexpr const char* IMGSHP = "IMGSHP";
inline constexpr const char* IMGSHV = "IMGSHV";
inline constexpr const char* IMGSHX = "IMGSHX";
inline constexpr const char* TRGEVT = "TRGEVT";
inline constexpr const char* MSGGET = "MSGGET";
inline constexpr const char* DECRES = "DECRES";
inline constexpr const char* DECACK = "DECACK";
inline constexpr const char* FILSTO = "FILSTO";
inline constexpr const char* FILRET = "FILRET";
inline constexpr const char* APPCOD = "APPCOD";
inline constexpr const char* APPSTO = "APPSTO";
inline constexpr const char* APPRET = "APPRET";
inline constexpr const char* BOTCOD = "BOTCOD";
inline constexpr const char* BOTSTO = "BOTSTO";
inline constexpr const char* BOTRET = "BOTRET";
inline constexpr const char* BOTMOD = "BOTMOD";
inline constexpr const char* FLSSTO = "FLSSTO";
inline constexpr const char* FLSRET = "FLSRET";
inline constexpr const char* FLSMOD = "FLSMOD";
inline constexpr const char* ENGSTO = "ENGSTO";
inline constexpr const char* GETSYS = "GETSYS";
inline constexpr const char* SYSINF = "SYSINF";
inline constexpr const char* MNUCMD = "MNUCMD";
inline constexpr const char* MNURSP = "MNURSP";
inline constexpr const char* NMNCMD = "NMNCMD";
inline constexpr const char* NMNRSP = "NMNRSP";
inline constexpr const char* ACTSTA = "ACTSTA";
inline constexpr const char* VRFCAL = "VRFCAL";
inline constexpr const char* VRFCLX = "VRFCLX";
}  // namespace command

// ---------------------------------------------------------------------------
// Menu and non-menu commands of fixed text. A menu command is a six-character
// setting name, an argument or '?', '$' or '*', and a terminator; the device
// matches names without regard to letter case, so a sender may lower them.
namespace menu {
// Every item begins with its setting's name, and a reply echoes it.
inline constexpr std::size_t NameLength = 6;
// Setting names the host asks or sets by name and the simulator answers.
inline constexpr char Beeper[] = "MNUBEP";
inline constexpr char MenuUpdate[] = "MNUUPD";
inline constexpr char CurrentTable[] = "CURTBL";
inline constexpr char ScannerList[] = "LSTSCN";
inline constexpr char StorageAck[] = "ASYSTA";
inline constexpr char WordFormat[] = "232WRD";
inline constexpr char DelayedReset[] = "DLYRST";
inline constexpr char TriggerMode[] = "TRGMOD";
inline constexpr char ImageMaxX[] = "IMGMXX";
inline constexpr char ImageMaxY[] = "IMGMXY";
inline constexpr char ImageAbort[] = "IMGABT";
inline constexpr char ImageCapture[] = "IMGCAP";
inline constexpr char TestImage[] = "IMGTST";
inline constexpr char ImageSnap[] = "IMGSNP";
// The image ship command; the tagged command that carries a picture has its
// name, and the device's answer to "IMGSHP6F." trails a pushed JPEG.
inline constexpr const char* ImageShip = command::IMGSHP;
inline constexpr char ImageShipShort[] = "SHP";  // the same, behind a snapshot's ","
inline constexpr char Revision[] = "REV_QZ";
inline constexpr char ProductName[] = "P_NAME";
inline constexpr char ApplicationMask[] = "APPMSK";
inline constexpr char BootCodeSize[] = "MSZBOT";
inline constexpr char RomSize[] = "SIZROM";
inline constexpr char RamSize[] = "SIZRAM";
inline constexpr char ApplicationSize[] = "MSZAPP";
// The block settings of prefixes, suffixes and data formats, per table and for
// the auxiliary port, and the settings whose command clears each.
inline constexpr char PrefixBlock[] = "PREBK2";
inline constexpr char SuffixBlock[] = "SUFBK2";
inline constexpr char AuxiliaryPrefixBlock[] = "AXPBK2";
inline constexpr char AuxiliarySuffixBlock[] = "AXSBK2";
inline constexpr char DataFormatBlock[] = "DFMBK3";
inline constexpr char AuxiliaryDataFormatBlock[] = "AXDBK3";
inline constexpr char PrefixClear[] = "PRECA2";
inline constexpr char SuffixClear[] = "SUFCA2";
inline constexpr char AuxiliaryPrefixClear[] = "AXPCA2";
inline constexpr char AuxiliarySuffixClear[] = "AXSCA2";
inline constexpr char DataFormatClear[] = "DFMCA3";
inline constexpr char AuxiliaryDataFormatClear[] = "AXDCA3";

// Whole commands.
inline constexpr char BeeperOff[] = "MNUBEP0!";
inline constexpr char BeeperOn[] = "MNUBEP1!";
inline constexpr char MenuUpdateOff[] = "MNUUPD0!";
inline constexpr char MenuUpdateOn[] = "MNUUPD1!";
inline constexpr char CurrentTableQuery[] = "CURTBL?.";
inline constexpr char CurrentTableOfAll[] = "CURTBL*.";
inline constexpr char CurrentTableRequest[] = "CURTBL.";
inline constexpr char CurrentTableFormat[] = "CURTBL%d.";
inline constexpr char ScannerListQuery[] = "LSTSCN.";
inline constexpr char StorageAckCurrent[] = "ASYSTA$!";
inline constexpr char StorageAckOn[] = "ASYSTA1!";
inline constexpr char StorageAckOff[] = "ASYSTA0!";
inline constexpr char WordFormatCurrent[] = "232WRD$!";
inline constexpr char WordFormatEightBit[] = "232WRD2!";
inline constexpr char DelayedResetRequest[] = "DLYRST.";
inline constexpr char MatrixQuery[] = "MATCMD?.";
inline constexpr char ImageShipQuery[] = "IMGSHP?.";
inline constexpr char AztecQuery[] = "AZTENA?.";
inline constexpr char Pdf417Query[] = "PDFENA?.";
inline constexpr char TabrineQuery[] = "TABRIN?.";
inline constexpr char ScriptQuery[] = "SCRIPT?.";
inline constexpr char PrivilegeCurrent[] = "DDCPRV$!";
inline constexpr char PrivilegeOn[] = "DDCPRV1!";
inline constexpr char TriggerSerial[] = "TRGSER1!";
inline constexpr char TriggerOnQuery[] = "trg_on!";
inline constexpr char TriggerOffQuery[] = "trgoff!";
inline constexpr char PowerHoldOn[] = "pwr_on1!";
inline constexpr char PowerHoldOff[] = "pwr_on0!";
inline constexpr char TriggerModeCurrent[] = "TRGMOD$!";
inline constexpr char TriggerModeReporting[] = "TRGMOD5;TSTAOF!";
inline constexpr char AimerOn[] = "TSTAON!";
inline constexpr char AimerOff[] = "TSTAOF!";
inline constexpr char ImageAbortRequest[] = "IMGABT.";
inline constexpr char ImageMaxXRequest[] = "IMGMXX.";
inline constexpr char ImageMaxYRequest[] = "IMGMXY.";
inline constexpr char Snapshot[] = "IMGSNP1L1P,SHP8F";
inline constexpr char PreviewSnapshot[] = "IMGSNP1U1P;IMGSHP";
inline constexpr char MenuAfterReset[] = "SETMNU.";

// Non-menu commands.
inline constexpr char DeviceType[] = "DEVICETYPE";
inline constexpr char BootCodeDownloadMode[] = "SETBOOTCODEDOWNLOADMODE";
inline constexpr char NewApplication[] = "N,NEWAPP";
inline constexpr char NewApplicationRam[] = "N,NEWAPPRAM";
inline constexpr char NewBootCode[] = "N,NEWBOOT";
// What each of the three names as the target of its firmware transfer.
inline constexpr char ApplicationTarget[] = "NEWAPP";
inline constexpr char ApplicationRamTarget[] = "NEWAPPRAM";
inline constexpr char BootCodeTarget[] = "NEWBOOT";

// A whole command in lower case: the device object's own writers send the
// beeper commands so.
template <std::size_t N>
struct LowerText {
    char text[N]{};
};
template <std::size_t N>
constexpr LowerText<N> Lowered(const char (&upper)[N])
{
    LowerText<N> lower;
    for (std::size_t i = 0; i < N; ++i)
        lower.text[i] = upper[i] >= 'A' && upper[i] <= 'Z' ? char(upper[i] - 'A' + 'a') : upper[i];
    return lower;
}
inline constexpr LowerText BeeperOffLower = Lowered(BeeperOff);
inline constexpr LowerText BeeperOnLower = Lowered(BeeperOn);

// The commands of a name begin with it.
constexpr bool Names(std::string_view command, std::string_view name)
{
    return command.size() > name.size() && command.substr(0, name.size()) == name;
}
static_assert(Names(BeeperOff, Beeper) && Names(BeeperOn, Beeper));
static_assert(Names(MenuUpdateOff, MenuUpdate) && Names(MenuUpdateOn, MenuUpdate));
static_assert(Names(CurrentTableQuery, CurrentTable) && Names(CurrentTableOfAll, CurrentTable) &&
              Names(CurrentTableFormat, CurrentTable) && Names(CurrentTableRequest, CurrentTable));
static_assert(Names(ScannerListQuery, ScannerList) && Names(DelayedResetRequest, DelayedReset));
static_assert(Names(StorageAckCurrent, StorageAck) && Names(StorageAckOn, StorageAck) &&
              Names(StorageAckOff, StorageAck));
static_assert(Names(WordFormatCurrent, WordFormat) && Names(WordFormatEightBit, WordFormat));
static_assert(Names(TriggerModeCurrent, TriggerMode) && Names(TriggerModeReporting, TriggerMode));
static_assert(Names(ImageAbortRequest, ImageAbort) && Names(ImageMaxXRequest, ImageMaxX) &&
              Names(ImageMaxYRequest, ImageMaxY));
static_assert(Names(ImageShipQuery, ImageShip) && Names(Snapshot, ImageSnap) && Names(PreviewSnapshot, ImageSnap));
static_assert(std::string_view(BeeperOnLower.text) == "mnubep1!");

// A firmware transfer's lead-in: "N," and its target.
constexpr bool LeadsIn(std::string_view command, std::string_view target)
{
    return command.size() == target.size() + 2 && command.substr(0, 2) == "N," && command.substr(2) == target;
}
static_assert(LeadsIn(NewApplication, ApplicationTarget) && LeadsIn(NewApplicationRam, ApplicationRamTarget) &&
              LeadsIn(NewBootCode, BootCodeTarget));
}  // namespace menu

// ---------------------------------------------------------------------------
// The menu commands of the device's script engine. Each of its two stores, the
// main scripts and the Tabrine ones, spells them its own way; a name is
// followed by "?." or "1." / "0." (Errors), by "." (the lists and Stop), or by
// a program's name and "." (Delete, Activate).
namespace script {
struct STORE_COMMANDS {
    const char* Errors;  // error reporting
    const char* Directory;
    const char* LoadList;    // the program names for loading, separated by RS
    const char* RemoveList;  // the same, for removing
    const char* Delete;
    const char* Stop;      // the running program
    const char* Activate;  // makes a stored program the active one
    const char* Store;     // the tagged command that stores a program
};
inline constexpr STORE_COMMANDS MainStore = {"KSLMEE", "KSLMSD", "KSLRMS", "KSLMSF",
                                             "KSLDMS", "KSLTMS", "KSLMSN", command::KSLSMS};
inline constexpr STORE_COMMANDS TabrineStore = {"KSLEEE", "KSLESD", "KSLRES", "KSLESF",
                                                "KSLDES", "KSLTES", "KSLESN", command::KSLSES};
}  // namespace script

// ---------------------------------------------------------------------------
// Status codes. A tagged-command status is accepted when it is 1, 3 or negative
// (the negated row of a rejected value); row 0 rejected gives 0, not accepted.
namespace status {
inline constexpr int Rejected = 0;  // the protocol parameter P (row 0) was rejected
inline constexpr int Success = 1;
inline constexpr int ReplyRefused = 2;      // a reply ended in NAK or ENQ
inline constexpr int UnknownParameter = 3;  // item or column not known; parsing went on
inline constexpr int EmptyName = 4;
inline constexpr int NoValue = 5;             // an item starts with neither '"' nor a number
inline constexpr int NoGroupSeparator = 6;    // also: a table item without a name
inline constexpr int NoLength = 7;            // table item without a length
inline constexpr int UnterminatedString = 8;  // also: a table length that is not all digits
inline constexpr int TransferFailed = 9;      // also: a table length that passes the end
inline constexpr int NoPayload = 10;          // also: more table rows than the table has
inline constexpr int OutOfRange = 13;         // SetParameter: value outside the row's bounds
inline constexpr int NotNumeric = 14;         // SetParameter: the row is a string row
inline constexpr int Unrecognised = 24;       // a tagged command name the dispatcher does not know
inline constexpr int FrameRequired = 25;

// Data table parse statuses, under the names of their own meaning.
inline constexpr int TableNoName = 6;
inline constexpr int TableNoLength = 7;
inline constexpr int TableBadLength = 8;
inline constexpr int TablePastEnd = 9;
inline constexpr int TableTooManyRows = 10;

// Reading a tagged command's frame header.
inline constexpr int HeaderNoSyn = 16;
inline constexpr int HeaderNoTagByte = 17;
inline constexpr int HeaderTooLong = 18;  // count above the largest accepted length
inline constexpr int HeaderNoCr = 19;
inline constexpr int HeaderShortCount = 22;  // fewer than four count bytes arrived
inline constexpr int HeaderNoName = 23;      // count below 6, or the name did not arrive

// Library codes above 10000: window, size, receive and handshake failures.
inline constexpr int WindowMismatch = 10001;  // inverted window, or header size not matching it
inline constexpr int BadDepth = 10002;        // D neither 1 nor 8
inline constexpr int BadMargin = 10003;
inline constexpr int RequestFailed = 10005;    // request not received or refused by its sink
inline constexpr int ImageTooSmall = 10005;    // image ship: output size below one pixel
inline constexpr int OutOfHandshake = 10006;   // code or request outside its handshake state
inline constexpr int CorruptImage = 10006;     // a pushed image that stopped or failed to decode
inline constexpr int FlashOutOfState = 10007;  // flash image outside the store state
inline constexpr int ModeSwitchFailed = 10010;

constexpr bool IsAccepted(int s) { return s == Success || s == UnknownParameter || s < 0; }
}  // namespace status

// ---------------------------------------------------------------------------
// HModem block transfer
namespace hmodem {
inline constexpr uint8_t Start = 'C';         // receiver: ready
inline constexpr uint8_t LeadByte = 0x00;     // sender: a header block follows if answered ACK
inline constexpr uint8_t Recovery = 0x03;     // sender: resynchronise after an error
inline constexpr unsigned SmallBlock = 128;   // SOH
inline constexpr unsigned LargeBlock = 1024;  // STX
inline constexpr unsigned HeaderItemBytes = 128;
inline constexpr uint16_t TagPaddedTotal = 100;
inline constexpr uint16_t TagUncompressedLength = 101;
inline constexpr uint16_t TagMethod = 200;
inline constexpr uint16_t TagOptions = 300;  // bit 0: first EOT is NAKed, a repeated EOT accepted

inline constexpr int ResultNoData = 0;
inline constexpr int ResultSuccess = 4;
inline constexpr int ResultNotConfirmed = 5;
inline constexpr int ResultNaked = 6;
inline constexpr int ResultTimeout = 7;
inline constexpr int ResultNoStart = 8;
inline constexpr int ResultEscaped = 10;
inline constexpr int ResultStopped = 11;
inline constexpr int ResultNoBlockNumber = 12;
inline constexpr int ResultBadBlockNumber = 13;
inline constexpr int ResultNoComplement = 14;
inline constexpr int ResultBadComplement = 15;
inline constexpr int ResultNoBlockStart = 16;
inline constexpr int ResultBadBlockStart = 17;
inline constexpr int ResultShortData = 18;
inline constexpr int ResultNoCrc = 19;
inline constexpr int ResultBadCrc = 20;
inline constexpr int ResultBadMethod = 21;
inline constexpr int ResultTooLarge = 22;
inline constexpr int ResultHeaderRefused = 23;
// A received transfer whose data did not restore by its method; the data
// are then no result at all. Not a code of the device's own.
inline constexpr int ResultRestoreFailed = 27;

// Answers of the sender's wait for one byte.
inline constexpr int ResponseAck = 24;
inline constexpr int ResponseNak = 25;
inline constexpr int ResponseTimeout = 26;

inline constexpr int MaximumMethod = 8;            // compression methods 0..8
inline constexpr unsigned HeaderBlockBytes = 130;  // items and CRC
}  // namespace hmodem

// ---------------------------------------------------------------------------
// Raw image wire header: "]!!)" D 'b' coding '(' and seven four-digit fields.
namespace image {
inline constexpr std::string_view HeaderMark = "]!!)";
inline constexpr unsigned HeaderSize = 36;
}  // namespace image

// ---------------------------------------------------------------------------
// The image-ship command's encodings.
namespace image_ship {
// F, the encodings of the pixel data.
inline constexpr int Coded = 0;       // nibble-delta (8 bits) or run-length (1 bit)
inline constexpr int TiffPlain = 1;   // TIFF, 1 bit, uncompressed
inline constexpr int TiffGroup4 = 2;  // TIFF, 1 bit, CCITT Group 4
inline constexpr int TiffGrey = 3;    // TIFF, 8 bits
inline constexpr int PackedBits = 4;  // 1 bit per pixel, rows padded to bytes
inline constexpr int OneBytePerPixel = 5;
inline constexpr int Jpeg = 6;
inline constexpr int RunLength = 7;
inline constexpr int Bitmap = 8;
inline constexpr int Deflate = 9;   // Huffman-only deflate
inline constexpr int Unknown = 10;  // a raw image not recognised yet

// Status of a wire header whose 28 field characters are not all digits.
inline constexpr int BadHeaderDigits = 2;
}  // namespace image_ship

// ---------------------------------------------------------------------------
// Values the protocol leaves to the two sides to agree on.
namespace agreed {
// Access codes of the BOTMOD/FLSMOD handshakes, sent in PASSWORD. Only the
// length (fixed per code) and being distinct within a handshake matter to
// the protocol; they are handshake words, not secrets.
inline constexpr std::string_view BootCodeMode = "ORVBOOTCODEMODE";
inline constexpr std::string_view BootCodeStoreMode = "ORVBOOTCODESTOREMODE";
inline constexpr std::string_view BootCodeRetrieveMode = "ORVBOOTCODERETRIEVEMODE";
inline constexpr std::string_view FlashImageMode = "ORVFLASHIMAGEMODE";
inline constexpr std::string_view FlashImageStoreMode = "ORVFLASHIMAGESTOREMODE";
inline constexpr std::string_view FlashImageRetrieveMode = "ORVFLASHIMAGERETRIEVEMODE";

// Guard argument of the flash-image write and read services: "FLSH", so a
// stray call with a small number or a pointer value never passes.
inline constexpr uint32_t FlashImageGuard = 0x464C5348u;

// The radio unlock command: the menu command sent before each write of a
// radio identity setting; the device ignores anything else about it.
inline constexpr std::string_view RadioUnlockCommand = "UNLKRF.";
}  // namespace agreed

// ---------------------------------------------------------------------------
// The radio identity of cordless devices. A device takes a new Base ID or radio
// country code only right after the unlock command, whose reply carries nothing
// the host uses.
namespace radio {
inline constexpr const char* kUnlockCommand = agreed::RadioUnlockCommand.data();
inline constexpr const char* kBaseIdTag = "BASEID";       // the base station's Base ID
inline constexpr const char* kCountryCodeTag = "RADCOD";  // the radio country code, base and scanner
}  // namespace radio

namespace detail {
constexpr bool UpperLetters(std::string_view s)
{
    for (char c : s)
        if (c < 'A' || c > 'Z') return false;
    return true;
}
}  // namespace detail

static_assert(agreed::BootCodeMode.size() == 15 && detail::UpperLetters(agreed::BootCodeMode));
static_assert(agreed::BootCodeStoreMode.size() == 20 && detail::UpperLetters(agreed::BootCodeStoreMode));
static_assert(agreed::BootCodeRetrieveMode.size() == 23 && detail::UpperLetters(agreed::BootCodeRetrieveMode));
static_assert(agreed::FlashImageMode.size() == 17 && detail::UpperLetters(agreed::FlashImageMode));
static_assert(agreed::FlashImageStoreMode.size() == 22 && detail::UpperLetters(agreed::FlashImageStoreMode));
static_assert(agreed::FlashImageRetrieveMode.size() == 25 && detail::UpperLetters(agreed::FlashImageRetrieveMode));
static_assert(agreed::RadioUnlockCommand.size() == 7 && agreed::RadioUnlockCommand.back() == '.');

}  // namespace wire
