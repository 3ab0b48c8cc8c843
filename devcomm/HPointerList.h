// HPOINTER_LIST: a growable list of byte strings that it owns. The tagged data
// table keeps one per column (a value per row) and the record readers keep
// their lines and column names in one.
#pragma once

#include <memory>
#include <vector>

class HSTRING;

class HPOINTER_LIST {
public:
    explicit HPOINTER_LIST(int capacity = 10, int growStep = 10);
    ~HPOINTER_LIST();
    HPOINTER_LIST(const HPOINTER_LIST&) = delete;
    HPOINTER_LIST& operator=(const HPOINTER_LIST&) = delete;

    // Makes room for needed items: the capacity becomes needed + growBy, or
    // needed + the grow step when growBy is negative. True at once when the
    // room is there already.
    bool Reserve(int needed, int growBy);
    // Destroys count strings from index from; nothing happens when the range
    // does not lie inside the list.
    void RemoveRange(int from, int count);

    // Takes ownership of item.
    bool Add(HSTRING* item);
    // Adds count empty strings of the given room that grow.
    bool AddEmpty(int count, unsigned room);
    // Null outside the list.
    HSTRING* Get(int index) const;
    int Count() const { return static_cast<int>(Items.size()); }
    int Capacity() const { return ItemCapacity; }

private:
    int GrowStep;
    int ItemCapacity;
    std::vector<std::unique_ptr<HSTRING>> Items;
};
