#pragma once

// The main window started on an empty settings file in a temporary folder, its message
// boxes recorded and answered by `answer`, and the helpers the window tests share.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "app/ui/control_ids.h"
#include "app/ui/main_window.h"
#include "capture/ui/dlg_camera.h"
#include "core/base/app_message.h"
#include "library/ui/dlg_tree.h"

using namespace qm;

struct MainWindowFixture : ::testing::Test {
    QTemporaryDir tmp;
    std::unique_ptr<CVelloraDlg> window;
    QStringList messages;  // titles and texts of the message boxes shown
    bool answer = false;

    void SetUp() override {
        window = std::make_unique<CVelloraDlg>();
        window->showMessage = [this](const QString& title, const QString& text, bool) {
            messages << title + "|" + text;
            return answer;
        };
        window->Initialise(tmp.path() + "/Config.xml");
        // A capture without a book would open the book dialogs: none in these tests.
        window->runOutputFolderDialog = [] { return true; };
        window->runBookWizard = [] { return false; };
        // The library lives in the test's folder, not in the documents folder of the
        // account running the tests.
        window->Model().settings.OutputDir = tmp.path() + "/library";
        QDir().mkpath(window->Model().settings.OutputDir);
        window->resize(1400, 900);
        window->show();
        // Camera discovery reports its cameras on its own thread; wait for the first.
        QElapsedTimer wait;
        wait.start();
        while (!window->Camera()->Device() && wait.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Whether the live preview draws `frames` more frames (the virtual camera draws slowly
    // on a loaded machine).
    bool DrawsAgain(int frames = 2) {
        const long long start = window->Camera()->FramesDrawn();
        QElapsedTimer wait;
        wait.start();
        while (window->Camera()->FramesDrawn() < start + frames && wait.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return window->Camera()->FramesDrawn() >= start + frames;
    }
    void Post(AppMessage message) {
        QCoreApplication::postEvent(window.get(), new AppMessageEvent(message));
        QCoreApplication::processEvents();
    }
    // A library with one category and one book of `pages` pages, the book selected.
    BookNode* SelectBook(int pages) {
        BookTree& tree = window->Model().tree;
        BookNode* root = tree.AddNode("Books", NodeRoot, nullptr, "r");
        BookNode* book = tree.AddNode("Book", NodeBook, tree.AddNode("Cat", NodeCategory, root, "c"), "b");
        for (int i = 0; i < pages; ++i) {
            // The tree panel drops pages whose source file is missing, so the files exist.
            const PageRecord* page = tree.AddImage(QString("p%1.jpg").arg(i), book, "Book", true, false, false, 0, 1, 0, 1);
            QDir().mkpath(QFileInfo(page->path).absolutePath());
            QFile file(page->path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        window->TreePanel()->SelectNode(book);
        return book;
    }
};

