// A shown main window on the offscreen platform and clouds built through the engine and handed
// to it as a load would.
#pragma once

#include "support/TestUi.h"

#include "app/TForm_VXMain.h"
#include "engine/XCloud.h"
#include "view/PictureView.h"
#include "view/ViewTags.h"

#include <QComboBox>
#include <QtTest>
#include <memory>

namespace vxtest {

struct TViewFixture {
    TTestUi ui;
    std::unique_ptr<TForm_VXMain> form;

    explicit TViewFixture(QSize size = QSize(1000, 720))
    {
        form = std::make_unique<TForm_VXMain>();
        form->setWindowState(Qt::WindowNoState);
        form->resize(size);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get(), 30000))
            qWarning("the main window was not exposed");
        settle();
    }

    // Lets posted layout requests and resizes run.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // A cloud of m objects and n parameters with spread-out values, leading axes a and b, a
    // fixed normal (the cloud's own random one when normal is empty), shown by the window.
    vx::TXCloud *take(int m, int n, int a = 0, int b = 1, std::vector<float> normal = {})
    {
        std::unique_ptr<vx::TXCloud> c = form->CreateCloud(m, n);
        for (int j = 0; j < n; ++j)
            c->ParamNames[j] = QStringLiteral("P%1").arg(j + 1);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j)
                c->SetValue(i, j, float((i * (j + 3) * 7 + j * 11) % 97) + 0.5f * float(j));
        c->DataLoaded = true;
        for (int j = 0; j < n; ++j)
            c->RankParam(j);
        c->SetOrt1(a);
        c->SetOrt2(b);
        if (normal.empty()) {
            vx::SeedRandom(12345);
            c->GenerateNormal();
        } else {
            for (int j = 0; j < n; ++j)
                c->SetNormal(j, normal[std::size_t(j)]);
        }
        c->Rebuild();
        form->TakeCloud(std::move(c));
        settle();
        return form->cloud.get();
    }
};

} // namespace vxtest
