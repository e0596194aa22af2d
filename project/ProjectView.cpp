#include "project/ProjectView.h"

#include "engine/XCloud.h"

#include <QHash>

#include <cmath>
#include <vector>

namespace vx::project {

void TakeCloudView(TXCloud &cloud, TProject &p)
{
    const int n = cloud.ParamCount;
    p.Dimension = n;
    p.Zoom = cloud.Zoom;
    p.Gamma = cloud.Gamma;
    p.Ort1 = cloud.Ort1;
    p.Ort2 = cloud.Ort2;
    p.Normal.clear();
    p.Ranked.clear();
    for (int j = 0; j < n; ++j) {
        p.Normal.append(double(cloud.GetNormalCos(j)));
        p.Ranked.append(cloud.GetRanked(j) == 1 ? 1 : 0);
    }
    p.Groups.clear();
    QHash<int, int> byId; // group id -> position in p.Groups
    for (int g = 0; g < cloud.Groups.Count(); ++g) {
        const TXGroup *group = cloud.Groups.Get(g);
        byId.insert(group->Id, int(p.Groups.size()));
        p.Groups.append({group->Name, group->Color, group->Note, {}});
    }
    if (byId.isEmpty())
        return;
    for (int i = 0; i < cloud.PointCount; ++i) {
        const int id = cloud.GetPoint(i).GroupId();
        if (id < 0)
            continue;
        const auto it = byId.constFind(id);
        if (it != byId.constEnd())
            p.Groups[*it].Members.append(i);
    }
}

void ApplyCloudView(TXCloud &cloud, const TProject &p, QList<TMessage> *messages,
                    const QLocale &locale)
{
    const int n = cloud.ParamCount;
    const QList<int> ranked = RankedItems(p.RankedText, n, messages, locale);
    for (int j = 0; j < ranked.size(); ++j)
        cloud.SetRanked(j, ranked[j] == 1 ? 1 : 0);
    // The normal the file gives, over what the load left (a load that keeps the view makes no
    // normal: its components are zero). A turn needs a unit vector: a hand-edited or short
    // list is brought to length 1, and one without a direction (no NORMAL, all zero, not
    // finite) is replaced by a new random normal, as a load with a new view makes.
    const QList<double> normal = NormalItems(p.NormalText, n, messages, locale);
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j)
        v[size_t(j)] = j < normal.size() ? normal[j] : double(cloud.Normal[size_t(j)]);
    double sum = 0;
    for (double x : v)
        sum += x * x;
    const double length = std::sqrt(sum);
    if (std::isfinite(length) && length > 0) {
        // A normal as the program writes it keeps its exact components.
        const bool unit = std::abs(length - 1.0) < 1e-6;
        for (int j = 0; j < n; ++j)
            cloud.SetNormal(j, float(unit ? v[size_t(j)] : v[size_t(j)] / length));
    } else {
        cloud.GenerateNormal();
    }

    for (const TProjectGroup &pg : p.Groups) {
        auto *group = new TXGroup; // takes the next group id
        group->Name = pg.Name;
        group->Color = pg.Color;
        group->Note = pg.Note;
        cloud.Groups.Add(group);
        for (int i : pg.Members) {
            if (i < 0 || i >= cloud.PointCount)
                continue;
            TXPoint point = cloud.GetPoint(i);
            point.SetGroupId(group->Id);
            point.SetColor(group->Color);
        }
    }
    cloud.Rebuild();
}

} // namespace vx::project
