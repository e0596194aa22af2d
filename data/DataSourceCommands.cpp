// The main window's side of the data-source dialog: the command ASetDataSource and the run of
// the dialog on the window's data source record.
#include "app/TForm_VXMain.h"

#include "app/UiService.h"
#include "data/TForm_VXDataSource.h"
#include "data/db/Tdm1.h"
#include "data/xls/TXLSServer.h"

#include <exception>

TDataSourceLinks TForm_VXMain::DataSourceLinks()
{
    TDataSourceLinks l;
    l.dm = dm1;
    l.xlsServer = xlsServer.get();
    l.fieldKinds = &fieldKinds;
    l.analysisFields = &analysisFields;
    l.tableNames = &tableNames;
    l.spec = &DataSourceSpec;
    l.ort1Index = &ort1Index;
    l.ort2Index = &ort2Index;
    l.helpContext = AHelpContext;
    l.setHelpTopic = [this](int topic) { SetHelpTopic(topic); };
    return l;
}

bool TForm_VXMain::RunDataSourceDialog()
{
    bool confirmed = false;
    try {
        {
            TForm_VXDataSource dialog(DataSourceLinks(), this);
            // A first run, with no source ever chosen, is offered the sample workbook.
            dialog.SetupFrom(DataSourceSpec, true);
            dialog.PrepareShow();
            confirmed = vx::ui().runDialog(&dialog) == QDialog::Accepted;
            if (!confirmed) {
                dialog.CloseUnconfirmed();
                // No load follows: the worker that holds the workbook for one ends.
                if (xlsServer)
                    xlsServer->endSession();
            }
        }
        if (confirmed)
            LoadData(true);
    } catch (const std::exception &) {
        confirmed = false;
    }
    EnableCommands(cloud != nullptr);
    return confirmed;
}

void TForm_VXMain::ASetDataSourceExecute()
{
    if (busy)
        return;
    PauseTimer();
    if (RunDataSourceDialog())
        MarkModified();
    ResumeTimer();
}
