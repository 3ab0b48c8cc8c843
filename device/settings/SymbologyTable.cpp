// The symbology table: which tags give which names and codes.
#include "device/settings/SymbologyTable.h"

#include <array>

namespace {

// Lets one tag stand in two rows: "UPAENA" gives "UPC-A" and the coupon entry with CIDNEW, but
// plain "UPC" without it.
enum class Applies { Always, WithCidnew, WithoutCidnew };

// Rows that share a group (other than None) append only for the first of their
// tags met in one building.
enum Group { None = -1, Rss, UpcENew, UpcOld, EanOld, kGroups };

// The two parts go into separate lists, where the same index ties them together.
struct Symbology {
    const char* name;
    const char* code;
};

// Unused places are null.
struct Row {
    // A row answers to any one of these tags; places a row leaves out are null through aggregate
    // initialisation.
    const char* tags[4];
    Symbology appends[2];
    Applies applies = Applies::Always;
    Group group = None;
};

// A code does not identify one row: "66" serves both "Code 2 of 5" and "IATA 2/5". A tag that
// appears in two rows needs opposite CIDNEW conditions, since the search stops at the first row
// that fits.
const Row kRows[] = {
    {{"CBRENA"}, {{"Codabar", "61"}}},
    {{"C39ENA"}, {{"Code 39", "62"}}},
    {{"R25ENA"}, {{"Code 2 of 5", "66"}}},
    {{"I25ENA"}, {{"Inter 2/5", "65"}}},
    {{"A25ENA"}, {{"IATA 2/5", "66"}}},
    {{"X25ENA"}, {{"Matrix 2/5", "6D"}}},
    {{"C93ENA"}, {{"Code 93", "69"}}},
    {{"128ENA"}, {{"Code 128", "6A"}}},
    {{"C11ENA"}, {{"Code 11", "68"}}},
    {{"MSIENA"}, {{"MSI", "67"}}},
    {{"PLSENA"}, {{"Plessey", "6E"}}},
    {{"PDFENA"}, {{"PDF417", "72"}}},
    {{"QRCENA"}, {{"QR Code", "73"}}},
    {{"IDMENA"}, {{"Data Matrix", "77"}}},
    {{"MAXENA"}, {{"Maxicode", "78"}}},
    {{"AZTENA"}, {{"Aztec", "7A"}}},
    {{"VERENA"}, {{"VeriCode", "76"}}},
    {{"NETENA"}, {{"PostNet", "50"}}},
    {{"BPOENA"}, {{"BPO 4 State", "42"}}},
    {{"CANENA"}, {{"Canadian 4 State", "43"}}},
    {{"ZEDENA"}, {{"Code Z", "75"}}},
    {{"C49ENA"}, {{"Code 49", "6C"}}},
    {{"MPDENA"}, {{"Micro PDF417", "52"}}},
    {{"412ENA"}, {{"BC412", "78"}}},
    {{"JAPENA"}, {{"Japan Postal", "4A"}}},
    {{"RSSENA", "RSLENA", "RSEENA", "COMENA"}, {{"RSS / EAN-UCC Composite", "79"}}, Applies::Always, Rss},
    {{"PLNENA"}, {{"Planet Code", "4C"}}},
    {{"POSENA"}, {{"PosiCode", "57"}}},
    {{"CPCENA"}, {{"China Postal", "51"}}},
    {{"TELENA"}, {{"Telepen", "74"}}},
    {{"KPCENA"}, {{"Korea Postal", "3F"}}},
    {{"CBFENA"}, {{"Codablock F", "71"}}},
    {{"TRIENA"}, {{"Tri-Optic", "3D"}}},
    {{"16KENA"}, {{"Code 16K", "6F"}}},
    {{"C32ENA"}, {{"Code 32", "3C"}}},
    {{"T39ENA"}, {{"TCIF Linked Code 39", "54"}}},
    {{"KIXENA"}, {{"KIX (Netherlands) Postal", "4B"}}},
    {{"AUSENA"}, {{"Australian Postal", "41"}}},
    {{"EANEMU"}, {{"UCC/EAN-128", "49"}}},
    {{"OCRENA"}, {{"OCR", "4F"}}},
    {{"UPAENA"}, {{"UPC-A", "63"}, {"UPC-A / EAN-13 With Extended Coupon Code", "64"}}, Applies::WithCidnew},
    {{"UPEEN0", "UPEEN1"}, {{"UPC-E", "45"}}, Applies::WithCidnew, UpcENew},
    {{"E13ENA"}, {{"EAN/JAN-13", "64"}}, Applies::WithCidnew},
    {{"EA8ENA"}, {{"EAN/JAN-8", "44"}}, Applies::WithCidnew},
    {{"UPAENA", "UE0ENA", "UE1ENA"}, {{"UPC", "63"}}, Applies::WithoutCidnew, UpcOld},
    {{"E13ENA", "EA8ENA"}, {{"EAN/JAN", "64"}}, Applies::WithoutCidnew, EanOld},
};

bool RowApplies(const Row& row, bool cidnew)
{
    // For a conditional row both sides must agree: WithoutCidnew makes the left side false, which
    // matches only when cidnew is false too.
    return row.applies == Applies::Always || (row.applies == Applies::WithCidnew) == cidnew;
}

bool RowHolds(const Row& row, const CString& tag)
{
    // Null places are skipped before the comparison, which is exact; the caller has already raised
    // the tag to upper case.
    for (const char* t : row.tags)
        if (t && tag == t) return true;
    return false;
}

}  // namespace

void AppendSymbologies(const CStringArray& tags, bool cidnew, CStringArray& names, CStringArray& codes)
{
    // One flag per real group, all false at the start of each call, so groups are not remembered
    // from one call to the next.
    std::array<bool, kGroups> met{};
    // The loop works on a copy of each tag, so raising its case leaves the caller's array alone.
    for (CString tag : tags) {
        tag.MakeUpper();
        for (const Row& row : kRows) {
            if (!RowApplies(row, cidnew) || !RowHolds(row, tag)) continue;
            // None is -1 and must not be used as an index into met.
            if (row.group != None) {
                // The tag is finished, not just this row. "RSSENA" followed by "RSLENA" therefore
                // gives a single composite entry, placed where the first of them stood. Rows
                // without a group have no such check, so a repeated tag appends again.
                if (met[row.group]) break;
                met[row.group] = true;
            }
            for (const Symbology& s : row.appends) {
                // Most rows fill one of the two places; the unused one has a null name.
                if (!s.name) continue;
                names.Add(s.name);
                codes.Add(s.code);
            }
            // At most one row answers a tag; a tag found in none appends nothing.
            break;
        }
    }
}
