#include "project/ProjectView.h"

#include "engine/XCloud.h"

#include <QHash>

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
    const QList<double> normal = NormalItems(p.NormalText, n, messages, locale);
    for (int j = 0; j < normal.size(); ++j)
        cloud.SetNormal(j, float(normal[j]));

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
