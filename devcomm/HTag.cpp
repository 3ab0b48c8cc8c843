#include "devcomm/HTag.h"

#include <cstdio>
#include <cstring>

#include "devcomm/HTagDataTable.h"
#include "devcomm/WireConstants.h"

using wire::status::IsAccepted;

namespace {

unsigned char FoldCase(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(const unsigned char* a, unsigned length, const std::string& b)
{
    if (length != b.size()) return false;
    for (unsigned i = 0; i < length; ++i)
        if (FoldCase(a[i]) != FoldCase(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Bytes that end a parameter name.
bool EndsName(unsigned char c) { return IsDigit(c) || c == '-' || c == '"' || c == wire::GS; }

bool AppendNumber(HSTRING* out, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return out->Append(text);
}

// The escaped form of a string value: backslash escapes, and then every
// double quote and GS left as a backslash and two hex digits.
bool AppendEscaped(HSTRING* out, const HSTRING* value)
{
    HSTRING escaped(value, true, false);
    if (!escaped.BackslashEscape()) return false;
    for (unsigned i = 0; i < escaped.Length; ++i) {
        unsigned char c = escaped.Buffer[i];
        if (c == '"' || c == wire::GS) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "\\%2X", c);
            if (!out->Append(hex)) return false;
        } else if (!out->AppendChar(c)) {
            return false;
        }
    }
    return true;
}

// Copies bytes into target, also when they lie inside target itself.
bool CopyInto(HSTRING* target, const unsigned char* bytes, unsigned length)
{
    if (length > 0 && bytes >= target->Buffer && bytes < target->Buffer + target->Length) {
        std::memmove(target->Buffer, bytes, length);
        target->Length = length;
        target->Buffer[length] = 0;
        return true;
    }
    return target->Copy(bytes, length);
}

}  // namespace

HTAG::HTAG(HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler, bool responseRequired)
    : DEVADDR(20, true), DEVNAME(20, true), Name(20, true), Link(link), Status(status), Handler(handler)
{
    Parameters.reserve(static_cast<size_t>(ParameterCapacity));
    PRow = AddNumericParameter(wire::param::P, &P, wire::tag::ProtocolPlain, wire::tag::ProtocolMinimum,
                               wire::tag::ProtocolMaximum, true);
    REQPRow = AddNumericParameter(wire::param::REQP, &REQP, -1, false);
    CRRow = AddNumericParameter(wire::param::CR, &CR, 0, 0, 1, false);
    RSPREQRow = AddNumericParameter(wire::param::RSPREQ, &RSPREQ, responseRequired ? 1 : 0, 0, 1, false);
    PRSPREQRow = AddNumericParameter(wire::param::PRSPREQ, &PRSPREQ, 0, 0, 1, false);
    DEVADDRRow = AddStringParameter(wire::param::DEVADDR, &DEVADDR, "", false);
    DEVNAMERow = AddStringParameter(wire::param::DEVNAME, &DEVNAME, "", false);
}

HTAG::~HTAG() = default;

void HTAG::ValidateParameters(int*) {}
void HTAG::CompleteParameters(int*) {}
bool HTAG::ParseRawData(HSTRING*, int*) { return false; }
bool HTAG::PostParse(int*) { return false; }
bool HTAG::FormatRawHeader(HSTRING*) { return false; }
bool HTAG::ParameterParsed(const char*, int*) { return true; }

// --- Parameter table ------------------------------------------------------------

int HTAG::FindRow(const unsigned char* name, unsigned length) const
{
    for (size_t i = 0; i < Parameters.size(); ++i)
        if (EqualIgnoringCase(name, length, Parameters[i].Name)) return static_cast<int>(i);
    return -1;
}

bool HTAG::FindParameter(const char* name, int* row, int* position) const
{
    if (!name) return false;
    int found = FindRow(reinterpret_cast<const unsigned char*>(name), static_cast<unsigned>(std::strlen(name)));
    if (found < 0) return false;
    if (row) *row = found;
    if (position) *position = found;
    return true;
}

void HTAG::GrowParameterTable()
{
    if (static_cast<int>(Parameters.size()) < ParameterCapacity) return;
    ParameterCapacity += 10;
    Parameters.reserve(static_cast<size_t>(ParameterCapacity));
}

const HTAG_PARAMETER* HTAG::Parameter(int row) const
{
    if (row < 0 || row >= ParameterCount()) return nullptr;
    return &Parameters[static_cast<size_t>(row)];
}

HTAG_PARAMETER* HTAG::MutableParameter(int row)
{
    if (row < 0 || row >= ParameterCount()) return nullptr;
    return &Parameters[static_cast<size_t>(row)];
}

int HTAG::AddNumericParameter(const char* name, int* value, int defaultValue, bool ranged, int minimum, int maximum,
                              bool alwaysSent)
{
    if (minimum > maximum || !name || !value) return -1;
    int existing;
    if (FindParameter(name, &existing)) return existing;
    GrowParameterTable();
    HTAG_PARAMETER row;
    row.Name = name;
    row.ParameterKind = HTAG_PARAMETER::Numeric;
    row.NumericDefault = defaultValue;
    row.Minimum = minimum;
    row.Maximum = maximum;
    row.NumericValue = value;
    row.Ranged = ranged;
    row.AlwaysSent = alwaysSent;
    *value = defaultValue;
    if (ranged) {
        if (*value < minimum) *value = minimum;
        if (*value > maximum) *value = maximum;
    }
    Parameters.push_back(std::move(row));
    return ParameterCount() - 1;
}

int HTAG::AddNumericParameter(const char* name, int* value, int defaultValue, int minimum, int maximum, bool alwaysSent)
{
    return AddNumericParameter(name, value, defaultValue, true, minimum, maximum, alwaysSent);
}

int HTAG::AddNumericParameter(const char* name, int* value, int defaultValue, bool alwaysSent)
{
    return AddNumericParameter(name, value, defaultValue, false, 0, 0, alwaysSent);
}

int HTAG::AddStringParameter(const char* name, HSTRING* value, const unsigned char* defaultValue,
                             unsigned defaultLength, bool alwaysSent)
{
    if (!name || !value) return -1;
    int existing;
    if (FindParameter(name, &existing)) return existing;
    GrowParameterTable();
    HTAG_PARAMETER row;
    row.Name = name;
    row.ParameterKind = HTAG_PARAMETER::String;
    row.StringDefault = std::make_unique<HSTRING>(defaultValue, defaultLength, true, false, false);
    row.StringValue = value;
    row.AlwaysSent = alwaysSent;
    value->Copy(row.StringDefault.get());
    Parameters.push_back(std::move(row));
    return ParameterCount() - 1;
}

int HTAG::AddStringParameter(const char* name, HSTRING* value, const char* defaultText, bool alwaysSent)
{
    const char* text = defaultText ? defaultText : "";
    return AddStringParameter(name, value, reinterpret_cast<const unsigned char*>(text),
                              static_cast<unsigned>(std::strlen(text)), alwaysSent);
}

int HTAG::SetParameter(const char* name, int value)
{
    int row;
    if (!FindParameter(name, &row)) return wire::status::UnknownParameter;
    HTAG_PARAMETER& parameter = Parameters[static_cast<size_t>(row)];
    if (parameter.ParameterKind != HTAG_PARAMETER::Numeric) return wire::status::NotNumeric;
    if (parameter.Ranged && (value < parameter.Minimum || value > parameter.Maximum)) return wire::status::OutOfRange;
    *parameter.NumericValue = value;
    parameter.WasSet = true;
    return wire::status::Success;
}

int HTAG::ValidateAllParameters()
{
    for (size_t i = 0; i < Parameters.size(); ++i) {
        const HTAG_PARAMETER& row = Parameters[i];
        if (row.ParameterKind == HTAG_PARAMETER::Numeric && row.Ranged &&
            (*row.NumericValue < row.Minimum || *row.NumericValue > row.Maximum))
            return -static_cast<int>(i);
    }
    int status = wire::status::Success;
    ValidateParameters(&status);
    return status;
}

void HTAG::ResetParameters()
{
    for (HTAG_PARAMETER& row : Parameters) {
        if (row.ParameterKind == HTAG_PARAMETER::Numeric)
            *row.NumericValue = row.NumericDefault;
        else
            row.StringValue->Copy(row.StringDefault.get());
        row.WasSet = false;
    }
}

// --- Building -------------------------------------------------------------------

bool HTAG::CheckFrame(const HSTRING* data, unsigned* count)
{
    if (count) *count = 0xFFFFFFFFu;
    if (!data || data->Length < wire::tag::FrameHeaderSize) return false;
    const unsigned char* b = data->Buffer;
    if (b[0] != wire::SYN || b[1] != wire::frame::Tagged || b[wire::tag::CrOffset] != wire::CR) return false;
    if (count) {
        uint32_t value = 0;
        data->ReadLongAt(wire::tag::CountOffset, wire::tag::CountSize, &value);
        *count = value;
    }
    return true;
}

bool HTAG::AppendItem(HSTRING* out, const HTAG_PARAMETER& row)
{
    if (row.ParameterKind == HTAG_PARAMETER::Numeric) {
        if (!AppendNumber(out, *row.NumericValue)) return false;
    } else if (!out->AppendChar('"') || !AppendEscaped(out, row.StringValue) || !out->AppendChar('"')) {
        return false;
    }
    return out->Append(row.Name.c_str());
}

bool HTAG::SerializeParameters(HSTRING* out)
{
    for (size_t i = 0; i < Parameters.size(); ++i) {
        if (static_cast<int>(i) == PRow) continue;
        const HTAG_PARAMETER& row = Parameters[i];
        if (row.AlwaysSent || row.WasSet || CR != 0)
            if (!AppendItem(out, row)) return false;
    }
    return out->AppendChar(wire::GS);
}

bool HTAG::AppendRawForm(HSTRING* out, const unsigned char* payload, int length)
{
    if (!FormatRawHeader(out)) return false;
    if (length <= 0 || !payload) return P != wire::tag::ProtocolRawStuffed || out->AppendChar(wire::EOT);
    if (P != wire::tag::ProtocolRawStuffed) return out->Append(payload, static_cast<unsigned>(length));
    for (int i = 0; i < length; ++i) {
        unsigned char c = payload[i];
        if ((c == wire::ESC || c == wire::EOT) && !out->AppendChar(wire::ESC)) return false;
        if (!out->AppendChar(c)) return false;
    }
    return out->AppendChar(wire::EOT);
}

bool HTAG::FormatCommand(HSTRING* header, HSTRING* body, const unsigned char* payload, int length, bool framed)
{
    if (!header || !body) return false;
    if (!header->Copy("") || !body->Copy("")) return false;
    if (P < wire::tag::ProtocolPlain) return AppendRawForm(body, payload, length);

    if (!SerializeParameters(body)) return false;
    if (length > 0 && payload && !body->Append(payload, static_cast<unsigned>(length))) return false;

    HSTRING text(32, true);
    if (!text.Append(&Name)) return false;
    const HTAG_PARAMETER* protocol = Parameter(PRow);
    if (protocol && protocol->AlwaysSent) {
        if (!AppendNumber(&text, P) || !text.Append(protocol->Name.c_str())) return false;
    }
    if (framed) {
        uint32_t count = text.Length + body->Length;
        if (!header->AppendChar(wire::SYN) || !header->AppendChar(wire::frame::Tagged) ||
            !header->AppendLong(count, wire::tag::CountSize) || !header->AppendChar(wire::CR))
            return false;
    }
    return header->Append(&text);
}

bool HTAG::SerializeCommand(HSTRING* out, const unsigned char* payload, int length, bool framed)
{
    if (!out) return false;
    HSTRING header(64, true);
    HSTRING body(256, true);
    if (!FormatCommand(&header, &body, payload, length, framed)) return false;
    if (!out->Copy(&header) || !out->Append(&body)) return false;
    if (framed && P >= wire::tag::ProtocolPlain)
        return out->WriteLongAt(static_cast<int>(wire::tag::CountOffset), out->Length - wire::tag::FrameHeaderSize,
                                wire::tag::CountSize);
    return true;
}

bool HTAG::PayloadBytes(const unsigned char** bytes, unsigned* length)
{
    if (Payload) {
        *bytes = Payload->Buffer;
        *length = Payload->Length;
        return true;
    }
    if (DataTable) {
        if (!DataTable->Serialize(nullptr)) return false;
        *bytes = DataTable->Buffer;
        *length = DataTable->Length;
        return true;
    }
    return false;
}

bool HTAG::FormatWithPayload(HSTRING* header, HSTRING* body, bool framed)
{
    const unsigned char* bytes = nullptr;
    unsigned length = 0;
    if (!PayloadBytes(&bytes, &length)) return false;
    return FormatCommand(header, body, bytes, static_cast<int>(length), framed);
}

bool HTAG::SerializeWithPayload(HSTRING* out, bool framed)
{
    const unsigned char* bytes = nullptr;
    unsigned length = 0;
    if (!PayloadBytes(&bytes, &length)) return false;
    return SerializeCommand(out, bytes, static_cast<int>(length), framed);
}

// --- Parsing --------------------------------------------------------------------

int HTAG::ParseParameters(HSTRING* text, unsigned* count)
{
    int status = wire::status::Success;
    if (!text) return wire::status::NoGroupSeparator;
    const unsigned end = (count && *count < text->Length) ? *count : text->Length;
    const unsigned char* b = text->Buffer;

    unsigned position = 0;
    if (CheckFrame(text, nullptr)) position = wire::tag::FrameHeaderSize;
    if (Name.Length > 0 && position <= end && end - position >= Name.Length &&
        text->Compare(position, &Name, false) == 0)
        position += Name.Length;

    for (HTAG_PARAMETER& row : Parameters)
        row.WasSet = false;

    while (position < end && IsAccepted(status)) {
        bool quoted = b[position] == '"';
        unsigned valueStart = 0;
        unsigned valueLength = 0;
        int number = 0;
        bool noValue = false;

        if (quoted) {
            valueStart = position + 1;
            unsigned close = valueStart;
            while (close < end && b[close] != '"')
                ++close;
            if (close >= end) {
                status = wire::status::UnterminatedString;
                break;
            }
            valueLength = close - valueStart;
            position = close + 1;
        } else {
            int used = 0;
            number = text->ConvertDecimalToNumber(static_cast<int>(position), static_cast<int>(end) - 1, &used);
            if (used <= 0)
                noValue = true;
            else
                position += static_cast<unsigned>(used);
        }
        if (noValue) status = wire::status::NoValue;

        unsigned nameStart = position;
        while (position < end && !EndsName(b[position]))
            ++position;
        unsigned nameLength = position - nameStart;
        if (nameLength == 0) {
            status = wire::status::EmptyName;
            break;
        }

        int rowIndex = FindRow(b + nameStart, nameLength);
        if (rowIndex < 0) {
            // An item without a value stops parsing whatever its name.
            if (!noValue) status = wire::status::UnknownParameter;
            continue;
        }

        HTAG_PARAMETER& row = Parameters[static_cast<size_t>(rowIndex)];
        row.WasSet = true;
        if (!noValue) {
            bool numericRow = row.ParameterKind == HTAG_PARAMETER::Numeric;
            if (quoted == numericRow)
                status = -rowIndex;
            else if (numericRow && row.Ranged && (number < row.Minimum || number > row.Maximum))
                status = -rowIndex;
            else if (numericRow)
                *row.NumericValue = number;
            else {
                row.StringValue->Copy(b + valueStart, valueLength);
                row.StringValue->BackslashUnescape();
            }
        }

        if (IsAccepted(status) || status == wire::status::NoValue) ParameterParsed(row.Name.c_str(), &status);
    }

    if (IsAccepted(status)) ValidateParameters(&status);
    if (IsAccepted(status)) CompleteParameters(&status);
    return status;
}

int HTAG::ParseResponse(HSTRING* reply, unsigned* length)
{
    if (length) *length = 0;
    unsigned at = 0;
    if (!reply || Name.Length == 0 || !reply->Find(&Name, false, -1, &at)) return wire::status::Success;

    HSTRING rest(reply->Buffer + at, reply->Length - at, true, false, false);
    if (length) *length = rest.Length;

    if (rest.Length > 0 && rest.Buffer[rest.Length - 1] != 0 &&
        wire::frame::MenuTerminators.find(static_cast<char>(rest.Buffer[rest.Length - 1])) != std::string_view::npos)
        rest.Remove(rest.Length - 1, 1);
    // The status byte: a refusal is a refusal with or without its terminator.
    if (rest.Length > 0) {
        unsigned char last = rest.Buffer[rest.Length - 1];
        if (last == wire::ACK)
            rest.Remove(rest.Length - 1, 1);
        else if (last == wire::NAK || last == wire::ENQ)
            return wire::status::ReplyRefused;
    }
    return ParseParameters(&rest, nullptr);
}

int HTAG::ParseCommandData(HSTRING* data, const unsigned char** payload, unsigned* payloadLength, bool frameRequired)
{
    if (payload) *payload = nullptr;
    if (payloadLength) *payloadLength = 0;
    if (!data) return wire::status::NoGroupSeparator;

    int status = wire::status::Success;
    if (ParseRawData(data, &status)) return status;

    unsigned from = 0;
    if (CheckFrame(data, nullptr))
        from = wire::tag::FrameHeaderSize;
    else if (frameRequired)
        return wire::status::FrameRequired;

    unsigned gs = from;
    while (gs < data->Length && data->Buffer[gs] != wire::GS)
        ++gs;
    if (gs >= data->Length) return wire::status::NoGroupSeparator;

    unsigned parameterPart = gs;
    status = ParseParameters(data, &parameterPart);
    if (!IsAccepted(status)) return status;

    unsigned start = gs + 1;
    unsigned length = data->Length - start;
    if (P == wire::tag::ProtocolRawStuffed) {
        // Each ESC is dropped and the byte after it kept, whatever it is; the
        // unescaped EOT the sender puts after the last byte ends the payload.
        unsigned char* bytes = data->Buffer + start;
        unsigned out = 0;
        for (unsigned in = 0; in < length; ++in) {
            if (bytes[in] == wire::ESC) {
                if (++in >= length) break;
            } else if (bytes[in] == wire::EOT && in + 1 == length) {
                break;
            }
            bytes[out++] = bytes[in];
        }
        if (out < length) {
            length = out;
            data->Length = start + length;
            data->Buffer[data->Length] = 0;
        }
    }
    if (payload) *payload = data->Buffer + start;
    if (payloadLength) *payloadLength = length;

    PostParse(&status);
    return status;
}

int HTAG::ParseCommand(HSTRING* data, bool frameRequired)
{
    const unsigned char* payload = nullptr;
    unsigned length = 0;
    int status = ParseCommandData(data, &payload, &length, frameRequired);
    if (!IsAccepted(status)) return status;
    if (!Payload && !DataTable) return wire::status::NoPayload;
    if (!payload) return status;  // the class's raw parser took the data and filled the payload itself

    if (Payload) {
        if (!CopyInto(Payload, payload, length)) return wire::status::TransferFailed;
        return status;
    }
    if (!CopyInto(DataTable, payload, length)) return wire::status::TransferFailed;
    int tableStatus = DataTable->Parse(nullptr);
    return tableStatus == wire::status::Success ? status : tableStatus;
}
