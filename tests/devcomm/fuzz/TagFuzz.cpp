#include "tests/devcomm/fuzz/TagFuzz.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "devcomm/HTag.h"
#include "devcomm/HTagDataTable.h"
#include "devcomm/TagCommands.h"
#include "devcomm/WireConstants.h"
#include "tests/devcomm/RawWindowCommand.h"

namespace {

std::unique_ptr<HTAG> Make(unsigned which)
{
    switch (which % 5) {
    case 0: return std::make_unique<RawWindowCommand>();
    case 1: return std::make_unique<HTAG_CALIBRATION>("VRFCAL", nullptr, nullptr, nullptr);
    case 2: return std::make_unique<HTAG_CODE_IMAGE>("FLSSTO", nullptr, nullptr, nullptr);
    case 3: return std::make_unique<HTAG_SYSTEM_INFO>("SYSINF", nullptr, nullptr, nullptr);
    default: return std::make_unique<HTAG_DECODE_RESULT>("DECRES", nullptr, nullptr, nullptr);
    }
}

bool Same(const HSTRING& a, const HSTRING& b)
{
    return a.Length == b.Length && (a.Length == 0 || std::memcmp(a.Buffer, b.Buffer, a.Length) == 0);
}

// What a parse accepted must write out and read back to the same bytes.
void CheckRoundTrip(unsigned which, HTAG& parsed)
{
    if (parsed.P < wire::tag::ProtocolPlain) return;  // raw forms are read by the class's own raw parser
    HSTRING first(64, true);
    if (!parsed.SerializeWithPayload(&first, true)) std::abort();
    auto again = Make(which);
    HSTRING copy(&first, true, false);
    int status = again->ParseCommand(&copy, true);
    if (!wire::status::IsAccepted(status)) std::abort();
    HSTRING second(64, true);
    if (!again->SerializeWithPayload(&second, true) || !Same(first, second)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const unsigned selector = data[0];
    HSTRING input(data + 1, static_cast<unsigned>(size - 1), true, false, false);

    switch ((selector >> 4) % 3) {
    case 0: {
        auto command = Make(selector);
        int status = command->ParseCommand(&input, (selector & 8) != 0);
        if (wire::status::IsAccepted(status)) CheckRoundTrip(selector, *command);
        break;
    }
    case 1: {
        auto command = Make(selector);
        unsigned length = 0;
        command->ParseResponse(&input, &length);
        if (length > input.Length) std::abort();
        break;
    }
    default: {
        HPOINTER_LIST a(8), b(8);
        a.AddEmpty(8, 20);
        b.AddEmpty(2, 20);  // shorter than the rows: the first string stands in
        HTAG_DATA_TABLE table(40, true, 8);
        table.AddColumn("DATE", &a, false);
        table.AddColumn("DESC", &b, false);
        int status = table.Parse(&input);
        if (status == wire::status::Success || status == wire::status::UnknownParameter) {
            HSTRING out(64, true);
            table.Serialize(&out);
            HTAG_DATA_TABLE back(40, true, 8);
            HPOINTER_LIST c(8), d(8);
            c.AddEmpty(8, 20);
            d.AddEmpty(2, 20);
            back.AddColumn("DATE", &c, false);
            back.AddColumn("DESC", &d, false);
            if (back.Parse(&out) != wire::status::Success) std::abort();
        }
        break;
    }
    }
    return 0;
}
