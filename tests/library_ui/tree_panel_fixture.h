/*
 * Gives the tests a real AppModel on a temporary folder and a CDlg_tree whose callbacks only write
 * into plain fields. SetUp loads the model, the test adds nodes and pages with Root, Node and
 * Page, and Build then creates the panel on that tree. After an action a test reads the recorded
 * fields, the model in memory, the folders on disk, or, through Reloaded, what actually reached
 * the settings file. The callbacks capture the fixture, so the panel must not outlive its fields.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "library/model/app_model.h"
#include "controls/host/view_state.h"
#include "library/tree/node_names.h"
#include "library/ui/dlg_tree.h"

namespace qm::test {

// A model loaded from a settings file in a temporary folder, with the library inside it,
// and a tree panel whose main-window services are recorded.
struct TreePanelFixture : ::testing::Test {
    // Declared first and so destroyed last: the folder disappears only after the model is gone.
    QTemporaryDir tmp;
    AppModel model;
    std::unique_ptr<CDlg_tree> panel;
    QStringList messages;  // "title|text" of the skinned message boxes
    QStringList plainMessages;
    bool answer = true;

    // What the panel asked of the main window.
    BookNode* pageListBook = nullptr;
    bool pageListVisible = true;
    bool pageTools = false;
    bool bottomPictureHidden = false;
    bool startScan = false;
    int colourCode = 0;
    int assistType = -1;
    QStringList pagePaths;
    int viewMode = ViewBrowse;
    QList<int> viewModes;
    int layouts = 0;

    QString ConfigPath() const { return tmp.path() + "/Config.xml"; }
    QString Library() const { return tmp.path() + "/out/"; }

    // OutputDir is set after Load so that it replaces whatever value Load left there.
    void SetUp() override {
        model.Load(ConfigPath());
        model.settings.OutputDir = Library();
    }
    // The fields declared after the panel are destroyed before it, so the panel is released here
    // while its callbacks still have valid targets.
    void TearDown() override { panel.reset(); }

    void Build() {
        panel = std::make_unique<CDlg_tree>(model);
        panel->showMessage = [this](const QString& title, const QString& text, bool) {
            messages << title + "|" + text;
            return answer;
        };
        panel->plainMessage = [this](const QString& text) { plainMessages << text; };
        TreePanelHost host;
        host.showPageList = [this](BookNode* book, bool visible) {
            pageListBook = book;
            pageListVisible = visible;
        };
        host.showPageTools = [this](bool show) { pageTools = show; };
        host.setBottomPanelPicture = [this](bool hidden) { bottomPictureHidden = hidden; };
        host.showStartScan = [this](bool show) { startScan = show; };
        host.showColourCode = [this](int code) { colourCode = code; };
        host.enableAssist = [this](int type) { assistType = type; };
        host.showPage = [this](const QString& s, const QString& l, const QString& r) { pagePaths = {s, l, r}; };
        host.browseFlag = [] { return true; };
        host.viewMode = [this] { return viewMode; };
        host.setViewMode = [this](int mode) {
            viewMode = mode;
            viewModes << mode;
        };
        // Takes the main window's part in a resize: the panel only states its PreferredWidth, and
        // its real width changes here.
        host.layoutPanels = [this] {
            ++layouts;
            panel->resize(panel->PreferredWidth(), panel->height());
        };
        host.saveModel = [this] { return model.SaveModel(); };
        panel->resize(270, 600);
        panel->Initialise(host);
    }

    BookNode* Root() {
        // Creates the root on the first call only; a test that needs an empty tree must not call
        // this.
        if (!model.tree.Root()) model.tree.CreateNode("Books", NodeRoot, nullptr, "0000-root");
        return model.tree.Root();
    }
    BookNode* Node(const QString& name, int type, BookNode* parent) {
        // The counter runs on across the tests of one process, so create times stay distinct; the
        // third node gets the ending _003. Tests use these strings to find a node again after a
        // reload.
        static int serial = 0;
        return model.tree.CreateNode(name, type, parent, QString("2026-01-01 00:00:00_%1").arg(++serial, 3, 10, QChar('0')));
    }
    // Adds a page whose source file exists.
    PageRecord* Page(BookNode* book, const QString& file, int colourMode = 1, int processType = 0) {
        const QString path = model.tree.SourcePathFor(book, file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // The file only has to exist, because selecting a book drops pages whose source is gone.
        // Its content is no real picture.
        if (f.open(QIODevice::WriteOnly)) f.write("jpeg");
        // AddImage takes the process type before the colour mode, the reverse of this helper:
        // Page(book, file, 6, 2) passes 2 and then 6.
        return model.tree.AddImage(path, book, book->name, true, false, false, processType, colourMode, 0, 0);
    }
    QStringList ChildNames(const BookNode* node) const {
        QStringList names;
        for (const auto& child : node->children) names << child->name;
        return names;
    }
    // The tree as written in the settings file, read back by a fresh model.
    std::unique_ptr<AppModel> Reloaded() const {
        // Shows the state of the last save; changes made only in memory are missing from it.
        auto fresh = std::make_unique<AppModel>();
        fresh->Load(ConfigPath());
        return fresh;
    }
};

}  // namespace qm::test
