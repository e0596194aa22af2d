/*
 * Chooses colours for new groups, draws the small icons and changes the group, colour and
 * selection of a cloud's objects. An object belongs to a group by storing its Id, so finding or
 * changing members means a pass over all objects. Nothing here redraws the picture or updates the
 * tree; callers do that after the change. The one shared state is paletteMarks, which is handed to
 * ProposeGroupColor by reference.
 */
#include "GroupRules.h"

#include <QColor>

namespace vx::objects {

TPaletteMarks paletteMarks{};

TColor RandomColor()
{
    // Separate statements fix the order of the draws; inside one expression it would be
    // unspecified.
    const TColor r = TColor(RandomBelow(256));
    const TColor g = TColor(RandomBelow(256));
    const TColor b = TColor(RandomBelow(256));
    return r | (g << 8) | (b << 16);
}

TColor ProposeGroupColor(TPaletteMarks &marks, TColor pointColor, TColor backColor,
                         const TListPlus<TXGroup> &groups, TColor randomColor)
{
    for (std::size_t k = 0; k < GroupPalette.size(); ++k) {
        const TColor c = GroupPalette[k];
        // A skipped entry is not marked, so a colour in use now can be proposed later, once it is
        // free.
        if (marks[k] || c == pointColor || c == backColor)
            continue;
        bool taken = false;
        for (int g = 0; g < groups.Count() && !taken; ++g)
            taken = groups.Get(g)->Color == c;
        if (taken)
            continue;
        marks[k] = true;
        return c;
    }
    // Clearing the marks lets the next call try the palette from red again.
    marks.fill(false);
    return randomColor;
}

QImage GroupIcon(TColor color)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    const QRgb black = 0xFF000000u, fill = ToPixel(color);
    for (int y = 2; y <= 14; ++y)
        for (int x = 1; x <= 13; ++x) {
            const bool edge = x == 1 || x == 13 || y == 2 || y == 14;
            img.setPixel(x, y, edge ? black : fill);
        }
    return img;
}

QImage ObjectIcon()
{
    // A small dark disc on white: one object of the cloud.
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(0xFFFFFFFFu);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Doubling keeps the centre, between pixels 7 and 8, in whole numbers: x = 7 gives -1
            // and x = 8 gives 1. The limits 64 and 36 are thus radii of 4 and 3 pixels, and the
            // ring between them is black.
            const int dx = 2 * x - 15, dy = 2 * y - 15; // twice the offset from the centre
            const int d2 = dx * dx + dy * dy;
            if (d2 <= 64)
                img.setPixel(x, y, d2 <= 36 ? 0xFF404040u : 0xFF000000u);
        }
    return img;
}

QColor ToQColor(TColor c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor &c)
{
    return TColor(c.red()) | (TColor(c.green()) << 8) | (TColor(c.blue()) << 16);
}

TXGroup *CreateGroup(TXCloud &cloud, const QString &name, TColor color, const QStringList &note)
{
    auto *g = new TXGroup;
    g->Name = name;
    g->Color = color;
    g->Note = note;
    cloud.Groups.Add(g);
    return g;
}

int JoinSelected(TXCloud &cloud, const TXGroup &group, bool recolourMembers)
{
    int moved = 0;
    for (int i = 0; i < cloud.PointCount; ++i) {
        TXPoint p = cloud.GetPoint(i);
        // Tested first, so a selected object already in this group also counts as moved.
        if (p.Selected()) {
            p.SetSelected(0);
            p.SetGroupId(group.Id);
            p.SetColor(group.Color);
            ++moved;
        } else if (recolourMembers && p.GroupId() == group.Id) {
            p.SetColor(group.Color);
        }
    }
    return moved;
}

int UngroupSelected(TXCloud &cloud)
{
    int n = 0;
    for (int i = 0; i < cloud.PointCount; ++i) {
        TXPoint p = cloud.GetPoint(i);
        if (p.Selected()) {
            // The selection is left as it is, unlike in JoinSelected. Selected objects that had no
            // group are counted too.
            p.SetGroupId(-1);
            p.SetColor(cloud.PointColor);
            ++n;
        }
    }
    return n;
}

std::vector<int> MembersOf(const TXCloud &cloud, std::int16_t groupId)
{
    std::vector<int> members;
    // GetPoint cannot be called on a const cloud; the cast is used for reading alone.
    auto &c = const_cast<TXCloud &>(cloud);
    for (int i = 0; i < cloud.PointCount; ++i)
        if (c.GetPoint(i).GroupId() == groupId)
            members.push_back(i);
    return members;
}

TXGroup *GroupById(const TXCloud &cloud, std::int16_t id)
{
    for (int g = 0; g < cloud.Groups.Count(); ++g)
        if (cloud.Groups.Get(g)->Id == id)
            return cloud.Groups.Get(g);
    return nullptr;
}

} // namespace vx::objects
