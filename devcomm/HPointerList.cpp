#include "devcomm/HPointerList.h"

#include "strings/HString.h"

HPOINTER_LIST::HPOINTER_LIST(int capacity, int growStep)
    : GrowStep(growStep > 0 ? growStep : 10), ItemCapacity(capacity > 0 ? capacity : 0)
{
    Items.reserve(static_cast<size_t>(ItemCapacity));
}

HPOINTER_LIST::~HPOINTER_LIST() = default;

bool HPOINTER_LIST::Reserve(int needed, int growBy)
{
    if (needed <= Count() || needed <= ItemCapacity) return true;
    int extra = growBy < 0 ? GrowStep : growBy;
    ItemCapacity = needed + extra;
    Items.reserve(static_cast<size_t>(ItemCapacity));
    return true;
}

void HPOINTER_LIST::RemoveRange(int from, int count)
{
    if (from < 0 || count <= 0 || count > Count() - from) return;
    Items.erase(Items.begin() + from, Items.begin() + from + count);
}

bool HPOINTER_LIST::Add(HSTRING* item)
{
    if (!item) return false;
    Reserve(Count() + 1, -1);
    Items.emplace_back(item);
    return true;
}

bool HPOINTER_LIST::AddEmpty(int count, unsigned room)
{
    for (int i = 0; i < count; ++i)
        if (!Add(new HSTRING(room, true))) return false;
    return true;
}

HSTRING* HPOINTER_LIST::Get(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return Items[static_cast<size_t>(index)].get();
}
