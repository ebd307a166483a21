// lexotor: recognises the text of a list of page images with Tesseract and writes one
// document (.txt, .docx, .xlsx or a searchable .pdf) for all of them.
//
//   lexotor CAPTION LANGUAGES OUTPUT COUNT FOLDER LIST
//
// CAPTION, OUTPUT, FOLDER and LIST carry "*" in place of every space. LANGUAGES is a
// comma-separated list of the export dialog's language names (empty: English). LIST
// holds COUNT file names inside FOLDER, each followed by ",". Progress goes to standard
// output as one "done/total" line per recognised page; errors go to standard error.
// The document is written beside OUTPUT under a hidden name and renamed when complete.
// Exit codes: 0 done, 2 bad arguments, 3 language data missing, 4 a page cannot be
// read or recognised, 5 the document cannot be written.

#include <tesseract/baseapi.h>
#include <tesseract/renderer.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "documents.h"
#include "languages.h"
#include "page_text.h"

namespace {

constexpr int kRecognitionDpi = 300;

enum Exit { ExitOk = 0, ExitArguments = 2, ExitLanguage = 3, ExitPage = 4, ExitWrite = 5 };

std::string Unstar(std::string text) {
    std::replace(text.begin(), text.end(), '*', ' ');
    return text;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The hidden file the document is written to first (the export job removes it when it
// stops the helper): ".~<name>.part<.ext>" beside the output.
std::string PartialPath(const std::filesystem::path& output) {
    const std::string extension = output.extension().string();
    return (output.parent_path() / (".~" + output.stem().string() + ".part" + extension)).string();
}

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "lexotor: %s\n", message.c_str());
    return code;
}

struct Job {
    std::string languages;
    std::string caption;
    std::vector<std::string> images;
    std::string format;  // txt, docx, xlsx, pdf
    std::string partial;

    std::vector<lexotor::PageText> pages;
    // The searchable PDF takes the pages in order, from the thread that recognised each.
    std::unique_ptr<tesseract::TessPDFRenderer> pdf;
    bool wantPdf = false;
    std::string pdfBase;
    std::mutex mutex;
    std::condition_variable turn;
    size_t nextToRender = 0;
    int done = 0;
    std::atomic<bool> failed{false};
    int failCode = ExitOk;
    std::string failMessage;

    void SetFailure(int code, const std::string& message) {
        std::lock_guard lock(mutex);
        if (!failed.exchange(true)) {
            failCode = code;
            failMessage = message;
        }
        turn.notify_all();
    }
};

void Recognise(Job& job, size_t first, size_t step) {
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, job.languages.c_str(), tesseract::OEM_DEFAULT) != 0) {
        std::string packages;
        size_t start = 0;
        while (start <= job.languages.size()) {
            const size_t plus = job.languages.find('+', start);
            const std::string code = job.languages.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
            packages += (packages.empty() ? "" : ", ") + lexotor::LanguagePackage(code);
            if (plus == std::string::npos) break;
            start = plus + 1;
        }
        job.SetFailure(ExitLanguage, "the language data for " + job.languages + " is not installed (Debian packages: " +
                                         packages + ")");
        return;
    }
    // Pages of books are dark print on light paper: the search for light-on-dark lines
    // costs time and finds nothing there.
    api.SetVariable("tessedit_do_invert", "0");
    for (size_t i = first; i < job.images.size() && !job.failed; i += step) {
        const std::string& image = job.images[i];
        Pix* pix = pixRead(image.c_str());
        if (!pix) {
            job.SetFailure(ExitPage, image + ": cannot be read as a picture");
            return;
        }
        // Recognition works on at most 300 dpi: finer scans take longer and read no
        // better. The page keeps its size (pixels over resolution), and the PDF still
        // embeds the file itself, found by its name.
        const int resolution = pixGetXRes(pix);
        if (resolution > kRecognitionDpi) {
            const float scale = float(kRecognitionDpi) / float(resolution);
            Pix* smaller = pixScale(pix, scale, scale);
            if (smaller) {
                pixSetResolution(smaller, kRecognitionDpi, kRecognitionDpi);
                pixDestroy(&pix);
                pix = smaller;
            }
        }
        api.SetInputName(image.c_str());
        api.SetImage(pix);
        api.SetSourceResolution(pixGetXRes(pix) > 0 ? pixGetXRes(pix) : kRecognitionDpi);
        if (api.Recognize(nullptr) != 0) {
            pixDestroy(&pix);
            job.SetFailure(ExitPage, image + ": cannot be recognised");
            return;
        }
        lexotor::PageText text = lexotor::CollectPageText(api);
        {
            std::unique_lock lock(job.mutex);
            job.pages[i] = std::move(text);
            if (job.wantPdf) {
                // Pages enter the PDF in list order; the other thread recognises on meanwhile.
                job.turn.wait(lock, [&] { return job.nextToRender == i || job.failed; });
                if (job.failed) {
                    pixDestroy(&pix);
                    return;
                }
                if (!job.pdf) {
                    // The renderer's glyph-less font lies in Tesseract's data folder.
                    job.pdf = std::make_unique<tesseract::TessPDFRenderer>(job.pdfBase.c_str(), api.GetDatapath(), false);
                    if (!job.pdf->BeginDocument(job.caption.c_str())) {
                        lock.unlock();
                        pixDestroy(&pix);
                        job.SetFailure(ExitWrite, "cannot create " + job.partial);
                        return;
                    }
                }
                if (!job.pdf->AddImage(&api)) {
                    lock.unlock();
                    pixDestroy(&pix);
                    job.SetFailure(ExitWrite, image + ": cannot be added to the PDF");
                    return;
                }
                ++job.nextToRender;
                job.turn.notify_all();
            }
            ++job.done;
            std::printf("%d/%zu\n", job.done, job.images.size());
            std::fflush(stdout);
        }
        api.Clear();
        pixDestroy(&pix);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7)
        return Fail(ExitArguments, "usage: lexotor CAPTION LANGUAGES OUTPUT COUNT FOLDER LIST (spaces as *)");
    Job job;
    job.caption = Unstar(argv[1]);
    std::string unknown;
    if (!lexotor::TesseractLanguages(argv[2], job.languages, unknown))
        return Fail(ExitArguments, "unknown language '" + unknown + "'");
    const std::filesystem::path output = Unstar(argv[3]);
    char* end = nullptr;
    const long count = std::strtol(argv[4], &end, 10);
    if (!end || *end || count < 1) return Fail(ExitArguments, std::string("the image count '") + argv[4] + "' is not a number above 0");
    const std::filesystem::path folder = Unstar(argv[5]);
    const std::string list = Unstar(argv[6]);
    size_t start = 0;
    while (start < list.size()) {
        const size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty()) job.images.push_back((folder / name).string());
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (long(job.images.size()) != count)
        return Fail(ExitArguments, "the list names " + std::to_string(job.images.size()) + " images, the count says " +
                                       std::to_string(count));
    for (const auto& image : job.images)
        if (!std::filesystem::is_regular_file(image)) return Fail(ExitPage, image + ": no such file");
    job.format = Lower(output.extension().string());
    if (job.format != ".txt" && job.format != ".docx" && job.format != ".xlsx" && job.format != ".pdf")
        return Fail(ExitArguments, "the output must end in .txt, .docx, .xlsx or .pdf: " + output.string());
    if (output.has_parent_path() && !std::filesystem::is_directory(output.parent_path()))
        return Fail(ExitWrite, "the folder " + output.parent_path().string() + " does not exist");
    job.partial = PartialPath(output);
    job.pages.resize(job.images.size());

    job.wantPdf = job.format == ".pdf";
    if (job.wantPdf) job.pdfBase = job.partial.substr(0, job.partial.size() - 4);  // the renderer adds ".pdf"

    // Pages on every core (two threads at least when there are two pages).
    const size_t threads = std::min<size_t>(job.images.size(), std::max(2u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) workers.emplace_back(Recognise, std::ref(job), t, threads);
    for (auto& worker : workers) worker.join();

    std::string error;
    bool written = false;
    if (job.failed) {
        if (job.pdf) job.pdf->EndDocument();
        std::filesystem::remove(job.partial);
        return Fail(job.failCode, job.failMessage);
    }
    if (job.format == ".pdf") written = job.pdf && job.pdf->EndDocument() && job.pdf->happy();
    else if (job.format == ".txt") written = lexotor::WriteText(job.partial, job.pages, error);
    else if (job.format == ".docx") written = lexotor::WriteDocx(job.partial, job.pages, job.caption, error);
    else written = lexotor::WriteXlsx(job.partial, job.pages, error);
    std::error_code renameError;
    if (written) std::filesystem::rename(job.partial, output, renameError);
    if (!written || renameError) {
        std::filesystem::remove(job.partial);
        return Fail(ExitWrite, error.empty() ? "cannot write " + output.string() : error);
    }
    return ExitOk;
}
