// TListPlus<T>: an owning list of heap objects with a bounds-tested Get.
#pragma once

#include "Messages.h"
#include "Vxres.h"

#include <vector>

namespace vx {

// Shows the list error: no icon, title ListPlusError, text InvalidIndex ": " index.
void ShowListPlusError(int index);

template <class T> class TListPlus
{
public:
    TListPlus() = default;
    TListPlus(const TListPlus &) = delete;
    TListPlus &operator=(const TListPlus &) = delete;
    ~TListPlus() { Clear(); }

    int Count() const { return static_cast<int>(items_.size()); }

    // The element at index, or null after the list error for a bad index.
    T *Get(int index) const
    {
        if (index < 0 || index >= Count()) {
            ShowListPlusError(index);
            return nullptr;
        }
        return items_[static_cast<size_t>(index)];
    }

    // Appends item and takes ownership of it.
    void Add(T *item) { items_.push_back(item); }

    // Removes the element at index from the list and destroys it; a bad index shows the list error.
    void Delete(int index)
    {
        if (index < 0 || index >= Count()) {
            ShowListPlusError(index);
            return;
        }
        T *item = items_[static_cast<size_t>(index)];
        items_.erase(items_.begin() + index);
        delete item;
    }

    // Index of item in the list, -1 when it is not there.
    int IndexOf(const T *item) const
    {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item)
                return static_cast<int>(i);
        return -1;
    }

    // Destroys every element in index order, then empties the list.
    void Clear()
    {
        for (T *item : items_)
            delete item;
        items_.clear();
    }

private:
    std::vector<T *> items_;
};

} // namespace vx
