// The page list's export commands: the export dialog and the export jobs.
#include "controls/host/main_window_host.h"
#include "jobs/runner/job_request.h"
#include "jobs/ui/dlg_export.h"
#include "jobs/ui/dlg_waitting.h"
#include "library/model/app_model.h"
#include "pipeline/ui/dlg_file_list.h"
#include "pipeline/ui/dlg_img_preview.h"

namespace qm {

void CDlg_FileList::RunExportDialog() {
    CDlg_Export dialog(m_host.Model(), window());
    dialog.setSplitButtons = [this](bool split) { SetSplitButtons(split); };
    dialog.saveSettings = [this] { m_host.SaveSettings(); };
    if (dialog.exec() != QDialog::Accepted) return;
    if (RequireTickedPage(QString())) RunExportJob(false);
}

void CDlg_FileList::RunExportJob(bool allPages) {
    // The export reads the settings and the book on this thread when it starts and
    // writes on the job's worker; the page tools stay hidden meanwhile.
    m_host.ShowPageTools(false);
    CDlg_Waitting wait(m_host.Model().texts, m_host.Model().settings.LanguageMode, window());
    wait.SetJob(allPages ? JobModeExportAll : JobModeExportTicked);
    wait.exec();
    m_host.ShowPageTools(true);
}

}  // namespace qm
