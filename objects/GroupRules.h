// Rules of the groups that need no window: the colour palette and the proposal of a group's
// colour, the group icon, the text colour of a coloured cell, and the changes that creating,
// joining and editing a group make to a cloud.
#pragma once

#include "engine/XCloud.h"

#include <QImage>
#include <QStringList>
#include <array>
#include <cstdint>

namespace vx::objects {

// The palette in the order it is tried: red, lime, yellow, blue, fuchsia, aqua, maroon, green,
// olive, navy, purple, teal, gray, silver, white, black (0x00BBGGRR).
inline constexpr std::array<TColor, 16> GroupPalette = {
    0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000,
    0x008080, 0x800000, 0x800080, 0x808000, 0x808080, 0xC0C0C0, 0xFFFFFF, 0x000000,
};

// Marks of the palette entries already proposed; process-wide, they outlive every cloud.
using TPaletteMarks = std::array<bool, GroupPalette.size()>;
extern TPaletteMarks paletteMarks;

// Three numbers 0..255 from the program's random source: red, then green, then blue.
TColor RandomColor();

// The colour proposed for a new group: the first palette entry that is neither the point colour
// nor the background nor any group's colour, and not yet marked (its mark is set); when every
// entry is skipped all marks are cleared and randomColor is the proposal.
TColor ProposeGroupColor(TPaletteMarks &marks, TColor pointColor, TColor backColor,
                         const TListPlus<TXGroup> &groups, TColor randomColor);

// A 16 x 16 group icon: white, with a square of columns 1..13 and rows 2..14 whose 1-pixel
// outline is black and whose inside has the colour.
QImage GroupIcon(TColor color);
// The icon of an object node.
QImage ObjectIcon();

// Each of red, green and blue replaced by 255 minus its value.
inline TColor ComplementColor(TColor c)
{
    return (~c) & 0xFFFFFFu;
}

// 0x00BBGGRR <-> QColor.
QColor ToQColor(TColor c);
TColor FromQColor(const QColor &c);

// Appends a new group (its Id from NextGroupId) with the name, colour and note.
TXGroup *CreateGroup(TXCloud &cloud, const QString &name, TColor color, const QStringList &note);
// Every selected object leaves the selection and joins the group in its colour; with
// recolourMembers the group's other members take its colour too. Returns the objects moved.
int JoinSelected(TXCloud &cloud, const TXGroup &group, bool recolourMembers);
// Every selected object leaves its group and takes the point colour. Returns how many.
int UngroupSelected(TXCloud &cloud);
// The objects of a group, in cloud order.
std::vector<int> MembersOf(const TXCloud &cloud, std::int16_t groupId);
// The group with the Id, or null.
TXGroup *GroupById(const TXCloud &cloud, std::int16_t id);

} // namespace vx::objects
