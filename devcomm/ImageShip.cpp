#include "devcomm/ImageShip.h"

#include <cstring>

#include "devcomm/ImageWireHeader.h"
#include "devcomm/WireConstants.h"

namespace {

constexpr int kLargestCoordinate = 4095;
constexpr int kLargestNumber = 2147483647;

bool StartsWith(const HSTRING* data, const unsigned char* bytes, unsigned count)
{
    return data->Length > count && std::memcmp(data->Buffer, bytes, count) == 0;
}

}  // namespace

HTAG_IMAGE_SHIP::HTAG_IMAGE_SHIP(const char* name, HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler)
    : HTAG(link, status, handler, false), Pixels(200, true)
{
    Name.Copy(name ? name : "");
    Payload = &Pixels;
    // The raw forms 0 and 1 are this command's alone.
    MutableParameter(PRow)->Minimum = wire::tag::ProtocolRaw;

    struct Row {
        const char* name;
        int* value;
        int defaultValue;
        int maximum;
        bool always;
        int minimum = 0;
    };
    const Row rows[] = {
        {"L", &L, 0, kLargestCoordinate, true},
        {"R", &R, 0, kLargestCoordinate, true},
        {"B", &B, 4095, kLargestCoordinate, true},
        {"T", &T, 0, kLargestCoordinate, true},
        {"M", &M, 0, kLargestCoordinate, true},
        {"D", &D, 8, 8, true, 1},
        {"S", &S, 1, 10, true, 1},
        {"C", &C, 0, 1, false},
        {"E", &E, 0, kLargestNumber, false},
        {"IR", &IR, 0, 3, false},
        {"H", &H, 0, 1, false},
        {"I", &I, 0, 1, false},
        {"IX", &IX, 0, 1, false},
        {"IY", &IY, 0, 1, false},
        {"Q", &Q, 0, 1, false},
        {"V", &V, 0, 1, false},
        {"Z", &Z, 0, 1, false},
        {"U", &U, 0, 255, false},
        {"IU", &IU, 0, 255, false},
        {"A", &A, 0, 1, false},
        {"K", &K, 0, 1000, false},
        {"W", &W, 0, 1, false},
        {"F", &F, wire::image_ship::OneBytePerPixel, 9, true},
        {"J", &J, 80, 100, false},
        {"G", &G, 0, kLargestNumber, false},
        {"X", &X, 0, kLargestNumber, false},
        {"O", &O, 0, kLargestNumber, false},
        {"Y", &Y, 0, kLargestNumber, false},
        {"IF", &IF, 0, 9999, false},
        {"IS", &IS, 0, 9999, false},
        {"IG", &IG, 0, 9999, false},
        {"~", &Tilde, 0, 1, false},
    };
    for (const Row& row : rows)
        AddNumericParameter(row.name, row.value, row.defaultValue, row.minimum, row.maximum, row.always);
}

HTAG_IMAGE_SHIP::~HTAG_IMAGE_SHIP() { Payload = nullptr; }

void HTAG_IMAGE_SHIP::ValidateParameters(int* status)
{
    if (L > R || T > B)
        *status = wire::status::WindowMismatch;
    else if (D != 1 && D != 8)
        *status = wire::status::BadDepth;
    else if (M < 0 || M > (R - L) / 2 || M > (B - T) / 2)
        *status = wire::status::BadMargin;
}

void HTAG_IMAGE_SHIP::CompleteParameters(int* status)
{
    if (!wire::status::IsAccepted(*status)) return;
    // The step is kept in range by parsing, but a caller may set the member itself.
    if (S < 1) {
        *status = wire::status::ImageTooSmall;
        return;
    }
    OutputWidth = (R - L - 2 * M + 1) / S;
    OutputHeight = (B - T - 2 * M + 1) / S;
    if (OutputWidth < 1 || OutputHeight < 1) *status = wire::status::ImageTooSmall;
}

bool HTAG_IMAGE_SHIP::ParameterParsed(const char* name, int* /*status*/)
{
    if (name != nullptr && (name[0] == 'I' || name[0] == 'i') && name[1] == 0) IX = IY = I;
    return true;
}

bool HTAG_IMAGE_SHIP::FormatRawHeader(HSTRING* out)
{
    out->Length = 0;
    out->Buffer[0] = 0;
    if (P >= wire::tag::ProtocolPlain || F >= wire::image_ship::Unknown || F < 0) return false;
    IMAGE_WIRE_HEADER header;
    switch (F) {
    case wire::image_ship::Coded:
        header.Coded = true;
        header.Depth = D;
        break;
    case wire::image_ship::RunLength:
        // Run-length data are 1-bit whatever D says; the header must say so too.
        header.Coded = true;
        header.Depth = 1;
        break;
    case wire::image_ship::PackedBits: header.Depth = 1; break;
    case wire::image_ship::OneBytePerPixel: header.Depth = 8; break;
    default: return true;  // a self-describing file: no header
    }
    header.Width = OutputWidth;
    header.Height = OutputHeight;
    header.Left = L;
    header.Top = T;
    header.Right = R;
    header.Bottom = B;
    header.Step = S;
    return image_wire::AppendHeader(header, out);
}

bool HTAG_IMAGE_SHIP::ParseRawData(HSTRING* data, int* status)
{
    F = wire::image_ship::Unknown;
    IMAGE_WIRE_HEADER header;
    const unsigned headerSize = wire::image::HeaderSize;
    unsigned from = 0;
    if (data->Length > headerSize && image_wire::ReadHeaderStart(data->Buffer, data->Length, &header)) {
        D = header.Depth;
        F = header.Coded ? wire::image_ship::Coded
                         : (header.Depth == 1 ? wire::image_ship::PackedBits : wire::image_ship::OneBytePerPixel);
        P = wire::tag::ProtocolRaw;
        if (!image_wire::ReadHeaderFields(data->Buffer, data->Length, &header)) {
            *status = wire::image_ship::BadHeaderDigits;
            return true;
        }
        OutputWidth = header.Width;
        OutputHeight = header.Height;
        L = header.Left;
        T = header.Top;
        R = header.Right;
        B = header.Bottom;
        S = header.Step;
        // The step is looked at before it divides anything.
        if (S < 1 || OutputWidth != (R - L + 1) / S || OutputHeight != (B - T + 1) / S) {
            *status = wire::status::WindowMismatch;
            return true;
        }
        from = headerSize;
    } else {
        static const unsigned char jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
        static const unsigned char bitmap[] = {'B', 'M'};
        static const unsigned char tiff[] = {'I', 'I'};
        if (StartsWith(data, jpeg, sizeof jpeg))
            F = wire::image_ship::Jpeg;
        else if (StartsWith(data, bitmap, sizeof bitmap))
            F = wire::image_ship::Bitmap;
        else if (StartsWith(data, tiff, sizeof tiff))
            F = wire::image_ship::TiffGrey;
        else
            return false;
        D = 8;
        P = wire::tag::ProtocolRaw;
    }

    unsigned trailer = 0;
    *status = ParseResponse(data, &trailer);
    if (wire::status::IsAccepted(*status)) {
        const unsigned end = data->Length - trailer;
        Pixels.ResetBitPointer();
        Pixels.Copy(data->Buffer + from, end > from ? end - from : 0);
    }
    return true;
}
