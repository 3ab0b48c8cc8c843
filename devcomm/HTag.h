// HTAG: a tagged command ("HTag" on the wire), the base of every command class
// in both directions. It owns the command name, a table of named parameters
// with kinds, defaults and ranges, and points at a payload (a byte string or
// a tagged data table that a derived class owns).
//
// Framed form (numbers little-endian):
//
//     SYN 0xFE count(4) CR name(6) [<P>P] items GS payload
//
// count is the number of bytes after the CR. Items follow each other with no
// separator: a number as "%d" followed by the parameter's name (640R, -1REQP),
// or a quoted, escaped text followed by the name ("abc"FILE). The unframed
// form is the same without the first seven bytes. P below 2 is the raw form
// of classes that have one: their raw header and the payload (ESC-stuffed and
// ended by EOT for P 1).
//
// Parse results: 1 success; 3 (an unknown name) and negative values (the
// negated row of a rejected value) still count as accepted; everything else,
// and 0 for a rejected P, is a failure (wire::status).
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "strings/HString.h"

class HCOMM;
class HCOMMAND_HANDLER;
class HTAG_DATA_TABLE;
class HTRANSFER_STATUS;

// One row of a command's parameter table.
struct HTAG_PARAMETER {
    enum Kind : int { Numeric = 0, String = 1 };

    std::string Name;
    Kind ParameterKind = Numeric;
    int NumericDefault = 0;
    std::unique_ptr<HSTRING> StringDefault;
    int Minimum = 0;
    int Maximum = 0;
    int* NumericValue = nullptr;     // the command's member
    HSTRING* StringValue = nullptr;  // the command's member
    bool Ranged = false;
    bool AlwaysSent = false;
    bool WasSet = false;
};

class HTAG {
public:
    HTAG(HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler, bool responseRequired);
    virtual ~HTAG();
    HTAG(const HTAG&) = delete;
    HTAG& operator=(const HTAG&) = delete;

    // Class hooks, in the order of the command's table of virtual operations.
    virtual void ValidateParameters(int* status);
    virtual void CompleteParameters(int* status);
    // Takes data that are no tagged command at all (a raw image); true when it did.
    virtual bool ParseRawData(HSTRING* data, int* status);
    virtual bool PostParse(int* status);
    // Writes the raw-form header; false for classes without a raw form.
    virtual bool FormatRawHeader(HSTRING* out);
    virtual bool ParameterParsed(const char* name, int* status);

    // The parameter table ----------------------------------------------------
    bool FindParameter(const char* name, int* row, int* position = nullptr) const;
    int AddNumericParameter(const char* name, int* value, int defaultValue, bool ranged, int minimum, int maximum,
                            bool alwaysSent);
    int AddNumericParameter(const char* name, int* value, int defaultValue, int minimum, int maximum, bool alwaysSent);
    int AddNumericParameter(const char* name, int* value, int defaultValue, bool alwaysSent);
    int AddStringParameter(const char* name, HSTRING* value, const unsigned char* defaultValue, unsigned defaultLength,
                           bool alwaysSent);
    int AddStringParameter(const char* name, HSTRING* value, const char* defaultText, bool alwaysSent);
    // 1 set, 3 unknown name, 14 a string row, 13 outside the row's range.
    int SetParameter(const char* name, int value);
    int ValidateAllParameters();
    void ResetParameters();
    int ParameterCount() const { return static_cast<int>(Parameters.size()); }
    const HTAG_PARAMETER* Parameter(int row) const;

    // Building ---------------------------------------------------------------
    // True when data start with SYN 0xFE, four count bytes and CR; *count is
    // then the announced count, else 0xFFFFFFFF.
    static bool CheckFrame(const HSTRING* data, unsigned* count);
    bool SerializeParameters(HSTRING* out);
    bool AppendRawForm(HSTRING* out, const unsigned char* payload, int length);
    bool FormatCommand(HSTRING* header, HSTRING* body, const unsigned char* payload, int length, bool framed);
    bool SerializeCommand(HSTRING* out, const unsigned char* payload, int length, bool framed);
    bool FormatWithPayload(HSTRING* header, HSTRING* body, bool framed);
    bool SerializeWithPayload(HSTRING* out, bool framed);

    // Parsing ----------------------------------------------------------------
    // Parses the items of the first *count bytes of text (all of it when
    // count is null).
    int ParseParameters(HSTRING* text, unsigned* count);
    // *length: the bytes of the reply from the last occurrence of the name.
    int ParseResponse(HSTRING* reply, unsigned* length);
    // *payload points into data, after the GS; data must be writable, since
    // a P 1 payload is unstuffed in place.
    int ParseCommandData(HSTRING* data, const unsigned char** payload, unsigned* payloadLength, bool frameRequired);
    int ParseCommand(HSTRING* data, bool frameRequired);

    // Moving a command over the link (TagTransfer.cpp) ----------------------
    // Result texts go into the caller's buffer, cut to fit.
    //
    // Reads SYN, 0xFE, the count, CR and the six-byte name, first from data
    // (what has arrived already), then from link; every byte read from the
    // link is also appended to raw. 1, or a wire::status header code.
    static int ReadCommandHeader(std::span<char> resultText, HSTRING* data, HSTRING* name, unsigned* count, HCOMM* link,
                                 HSTRING* raw);
    // Receives the announcement and the rest of a command whose header was
    // read: remaining bytes follow the name, some perhaps already in pending,
    // which receives the rest. announcement (may be null) gets the digits and
    // the P that were read. Leaves the announced protocol in P.
    bool ReceiveData(HSTRING* pending, std::span<char> resultText, int remaining, HSTRING* announcement);
    // Sends a command formatted by FormatCommand in the mode of its P.
    bool TransmitData(HSTRING* header, HSTRING* body, std::span<char> resultText, bool waitForCompletion);
    // Receives what is missing, parses, and answers ACK or NAK as PRSPREQ (or
    // nakOnFailure, for a failure) asks. Without data the command's own
    // payload string (or data table) receives. The parse status, or 9.
    int ReceiveCommand(HSTRING* data, std::span<char> resultText, int remaining, bool nakOnFailure);
    // Sends the command framed with its own payload: 1 sent, 9 not.
    int SendCommand(std::span<char> resultText, bool waitForCompletion);

    // Standard parameters, each with its row.
    int P = 2;
    int PRow = -1;
    int REQP = -1;
    int REQPRow = -1;
    int CR = 0;
    int CRRow = -1;
    int RSPREQ = 0;
    int RSPREQRow = -1;
    int PRSPREQ = 0;
    int PRSPREQRow = -1;
    HSTRING DEVADDR;
    int DEVADDRRow = -1;
    HSTRING DEVNAME;
    int DEVNAMERow = -1;

    HSTRING Name;
    HSTRING* Payload = nullptr;            // owned by the derived class
    HTAG_DATA_TABLE* DataTable = nullptr;  // owned by the derived class

    HCOMM* Link;
    HTRANSFER_STATUS* Status;
    HCOMMAND_HANDLER* Handler;

protected:
    HTAG_PARAMETER* MutableParameter(int row);

private:
    void GrowParameterTable();
    int FindRow(const unsigned char* name, unsigned length) const;
    bool AppendItem(HSTRING* out, const HTAG_PARAMETER& row);
    bool PayloadBytes(const unsigned char** bytes, unsigned* length);

    std::vector<HTAG_PARAMETER> Parameters;
    int ParameterCapacity = 10;
};
