// The first start of the program on an empty program folder: the main window asks for
// the output folder and runs the book wizard; after a restart the library is still there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/ui/main_window.h"
#include "library/ui/dlg_create_book_node.h"
#include "library/ui/dlg_set_output_dir.h"
#include "library/ui/dlg_tree.h"

using namespace qm;

namespace {

// Runs `step` once on the modal dialog of type T as soon as it is the active modal window.
template <typename T, typename F>
void WhenShown(F step, QStringList& seen) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(10);
    auto attempts = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, step, attempts, &seen] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && ++*attempts < 500) return;
        poll->stop();
        poll->deleteLater();
        if (!dialog) return;
        seen << dialog->metaObject()->className();
        step(dialog);
    });
    poll->start();
}

TEST(FirstRun, OutputFolderAndWizardMakeALibraryThatSurvivesARestart) {
    QTemporaryDir program;
    const QString config = program.path() + "/Config.xml";
    const QString library = program.path() + "/My Library";
    QDir().mkpath(library);
    QStringList seen;
    {
        CVelloraDlg window;
        window.Initialise(config);
        window.show();
        EXPECT_EQ(window.TreePanel()->ItemCount(), 0);

        WhenShown<CDlg_SetOutputDir>(
            [&](CDlg_SetOutputDir* dialog) {
                dialog->chooseFolder = [&](const QString&, const QString&) { return library; };
                dialog->OnBrowse();
                dialog->OnConfirm();
                WhenShown<CDlg_CreateBookNode>(
                    [](CDlg_CreateBookNode* wizard) {
                        wizard->CategoryEdit()->setText("Letters");
                        wizard->BookEdit()->setText("1921");
                        wizard->OnCreate();
                    },
                    seen);
            },
            seen);
        EXPECT_TRUE(window.EnsureBookSelected());
        EXPECT_EQ(seen, (QStringList{"qm::CDlg_SetOutputDir", "qm::CDlg_CreateBookNode"}));
        EXPECT_EQ(window.Model().settings.OutputDir, library + "/");
        EXPECT_EQ(window.TreePanel()->SelectedName(), "1921");
        EXPECT_TRUE(window.EnsureBookSelected());  // a book is selected now: no dialog
        EXPECT_EQ(seen.size(), 2);
        window.close();
    }
    for (const char* sub : {"Source", "Source/PXThumbnail", "Processed", "Processed/PXThumbnail"})
        EXPECT_TRUE(QFileInfo(library + "/Books/Letters/1921/" + sub).isDir()) << sub;

    CVelloraDlg again;
    again.Initialise(config);
    EXPECT_EQ(again.TreePanel()->ItemCount(), 3);
    ASSERT_NE(again.TreePanel()->SelectedNode(), nullptr);
    EXPECT_EQ(again.TreePanel()->SelectedName(), "1921");
    EXPECT_EQ(again.TreePanel()->SelectedParentName(), "Letters");
    EXPECT_EQ(again.Model().settings.OutputDir, library + "/");
}

}  // namespace
