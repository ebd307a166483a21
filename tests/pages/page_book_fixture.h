/*
 * Builds a Root, Cat and Book tree in a temporary folder and fills the book with numbered pages
 * for tests that move page files. A test calls MakeBook first, since book is null until then and
 * the other members work on it. The expected paths come from the library's own path functions, so
 * the fixture follows the naming rules without repeating them.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "library/paths/page_paths.h"
#include "library/tree/book_tree.h"

namespace qm::test {

// A library in a temporary folder with one book of `pages` pages; every page has its
// full file set, each file holding its own name so moves can be checked.
struct PageBookFixture : ::testing::Test {
    QTemporaryDir tmp;
    // The library folder is given as a function that reads tmp, so tmp has to be declared before
    // tree.
    BookTree tree{[this] { return tmp.path() + "/lib"; }};
    BookNode* book = nullptr;

    void MakeBook(int pages, bool files = true) {
        BookNode* root = tree.CreateNode("Root", NodeRoot, nullptr, "t0");
        BookNode* category = tree.CreateNode("Cat", NodeCategory, root, "t1");
        book = tree.CreateNode("Book", NodeBook, category, "t2");
        for (int i = 0; i < pages; ++i) {
            // The index fills the seconds part of the name, so page 7 is 20240101_000007_000.jpg
            // and names sort in page order up to index 99.
            const QString name = QString::asprintf("20240101_0000%02d_000.jpg", i);
            tree.AddImage(name, book, book->name, true, false, false, 0, 1, 0, 0);
            if (files)
                for (const QString& path : FileSet(*book->pages.back())) Write(path, QFileInfo(path).fileName());
        }
    }
    QString Folder() const { return tree.NodeFolderPath(book); }
    QStringList FileSet(const PageRecord& page) const {
        const QString f = Folder();
        QStringList set;
        // Three paths for each side and two for the whole page make eight files per page.
        for (PageSide side : {PageSide::Left, PageSide::Right}) {
            set << PageProcessedPath(f, page.path, side) << PageSourceHalfPath(f, page.path, side)
                << PageThumbnailPath(f, page.path, PageFolderKind::Processed, side);
        }
        set << PageSourcePath(f, page.path) << PageThumbnailPath(f, page.path, PageFolderKind::Source, PageSide::Whole);
        return set;
    }
    static void Write(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed ASSERT leaves only Write; the caller goes on with its next file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }
    static void Write(const QString& path, const QString& content) { Write(path, content.toUtf8()); }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList BaseNames() const {
        QStringList names;
        for (const auto& page : book->pages) names << page->baseName();
        return names;
    }
};

}  // namespace qm::test
