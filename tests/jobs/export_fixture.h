#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <opencv2/core.hpp>

#include <vector>

#include "jobs/export/export_book.h"
#include "jobs/export/page_file.h"
#include "jobs/runner/job_context.h"
#include "jobs/runner/job_operator.h"

namespace qm::test {

// A page picture with a pattern, so pages differ and decoding errors show.
cv::Mat PatternPage(int width, int height, int seed, int channels = 3);

// Writes `pixels` as a `kind` file with the resolution; returns the bytes written.
QByteArray WritePicture(const QString& path, PageFile::Kind kind, const cv::Mat& pixels, int dpi);

// A book folder in a temporary folder, with Source/ and Processed/ filled by AddPage.
struct BookFixture {
    QTemporaryDir dir;
    ExportBook book;

    BookFixture();
    QString Out(const QString& name) const { return dir.filePath("out/" + name); }

    // One page "<name>.jpg": the source picture and the processed halves asked for (a
    // size of 0 × 0 leaves that half out). Returns the page.
    ExportPage& AddPage(const QString& name, cv::Size left, cv::Size right, bool ticked = true,
                        PageFile::Kind halfKind = PageFile::Kind::Jpeg, int dpi = 300);
    QString Half(const ExportPage& page, PageSide side) const { return book.ProcessedPath(page, side); }
};

// Reads a whole file.
QByteArray FileBytes(const QString& path);

// An operator that answers from a script and remembers what it was asked.
struct ScriptedOperator : JobOperator {
    QString saveFile, folder;
    bool answer = true;
    QStringList asked, opened, offered, chooserCalls;
    std::vector<int> percents;

    bool Ask(const QString& title, const QString& text, bool) override {
        asked << title + "|" + text;
        return answer;
    }
    QString ChooseSaveFile(const QString&, const QString& start, const QString&) override {
        chooserCalls << "save:" + start;
        return saveFile;
    }
    QString ChooseFolder(const QString&, const QString& start) override {
        chooserCalls << "folder:" + start;
        return folder;
    }
    QStringList ChooseFiles(const QString&, const QString&, const QString&) override { return {}; }
    void OfferToOpen(const QString& path) override { offered << path; }
    void OpenPath(const QString& path) override { opened << path; }
    void RunOnInterfaceThread(const std::function<void()>& work) override { work(); }
    void OcrProgress(int percent) override { percents.push_back(percent); }
};

}  // namespace qm::test
