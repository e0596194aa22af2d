// The list of distinct texts of one text field during a load, and the codes of its texts.
//
// Two texts are the same when they compare equal ignoring letter case under the collation of
// the user's locale; the list keeps the spelling met first. After Sort the code of a text is the
// position of its entry in the list sorted ascending by the same comparison. A NULL is the empty
// text, which sorts first.
//
//     TTextCodeList list(collator);            // a case-insensitive collator
//     int e = list.Add(text);                  // first pass: entry of each record's text
//     list.Sort();
//     int code = list.Code(e);                 // second pass
#pragma once

#include <QCollator>
#include <QHash>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace vx {

// A collator of the user's locale that ignores letter case.
QCollator CaseInsensitiveCollator();

class TTextCodeList
{
public:
    // The collator must ignore letter case (CaseInsensitiveCollator()).
    explicit TTextCodeList(const QCollator &collator);
    TTextCodeList(const TTextCodeList &) = delete;
    TTextCodeList &operator=(const TTextCodeList &) = delete;

    // The entry equal to text, appended when there is none; entries are numbered in the order
    // they were appended.
    int Add(const QString &text);
    // The entry equal to text, or -1.
    int Find(const QString &text) const;
    int Count() const { return int(entries_.size()); }

    // Sorts the list: afterwards Code gives each entry's position in ascending order.
    void Sort();
    bool Sorted() const { return sorted_; }
    // Code of an entry (its position in the sorted list); -1 before Sort or for a bad entry.
    int Code(int entry) const;
    // Code of a text (-1 when no entry is equal to it or before Sort).
    int CodeOf(const QString &text) const { return Code(Find(text)); }

    // The kept spellings: in the order of appending before Sort, in sorted order after it.
    QStringList Texts() const;

private:
    struct Less {
        const QCollator *collator;
        bool operator()(const QString &a, const QString &b) const
        {
            return collator->compare(a, b) < 0;
        }
    };

    QCollator collator_;
    std::vector<QString> entries_;         // first spellings, in the order of appending
    std::map<QString, int, Less> ordered_; // the same entries in collation order
    QHash<QString, int> exact_;            // every spelling met so far -> its entry
    std::vector<int> codes_;               // entry -> code, after Sort
    bool sorted_ = false;
};

} // namespace vx
