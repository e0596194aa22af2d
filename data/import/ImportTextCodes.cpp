// The list of distinct texts of one text field and the codes of its texts.
//
// Equality under the collation is found through a tree ordered by the collation itself (no two
// entries compare equal, so equal texts meet the same node); the spellings already met are
// remembered exactly, so a repeated text costs one hash lookup and no comparison.
#include "data/import/ImportTextCodes.h"

#include <QLocale>

namespace vx {

QCollator CaseInsensitiveCollator()
{
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
}

TTextCodeList::TTextCodeList(const QCollator &collator)
    : collator_(collator), ordered_(Less{&collator_})
{
}

int TTextCodeList::Add(const QString &text)
{
    const auto hit = exact_.constFind(text);
    if (hit != exact_.constEnd())
        return hit.value();
    int entry;
    const auto node = ordered_.find(text);
    if (node != ordered_.end()) {
        entry = node->second;
    } else {
        entry = int(entries_.size());
        entries_.push_back(text);
        ordered_.emplace(text, entry);
        sorted_ = false;
    }
    exact_.insert(text, entry);
    return entry;
}

int TTextCodeList::Find(const QString &text) const
{
    const auto hit = exact_.constFind(text);
    if (hit != exact_.constEnd())
        return hit.value();
    const auto node = ordered_.find(text);
    return node != ordered_.end() ? node->second : -1;
}

void TTextCodeList::Sort()
{
    codes_.assign(entries_.size(), -1);
    int position = 0;
    for (const auto &[text, entry] : ordered_)
        codes_[size_t(entry)] = position++;
    sorted_ = true;
}

int TTextCodeList::Code(int entry) const
{
    if (!sorted_ || entry < 0 || entry >= int(codes_.size()))
        return -1;
    return codes_[size_t(entry)];
}

QStringList TTextCodeList::Texts() const
{
    QStringList out;
    out.reserve(int(entries_.size()));
    if (sorted_) {
        for (const auto &[text, entry] : ordered_)
            out.append(entries_[size_t(entry)]);
    } else {
        for (const QString &t : entries_)
            out.append(t);
    }
    return out;
}

} // namespace vx
