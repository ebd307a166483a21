// Loading and saving a large library index against plain XML parsing and writing of
// the same document.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <pugixml.hpp>
#include <vector>

#include "library/model/app_model.h"
#include "core/base/memory_policy.h"

namespace {

double FastestMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times.front();  // the fastest run: least disturbed by other load on the machine
}

void Figure(const char* name, double value, const char* unit) { std::printf("figure: %s %.3f %s\n", name, value, unit); }

}  // namespace

int main(int argc, char** argv) {
    qm::KeepImageBuffersForReuse();
    // Keep freed memory in the process: every run then measures the work itself rather
    // than the kernel handing out fresh zeroed pages, for the reference and ours alike.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString config = tmp.path() + "/Config.xml";
    qm::DefaultConfigEnvironment env;
    env.documentsDir = tmp.path();
    env.now = QDateTime::currentDateTime();
    {
        qm::AppModel model;
        model.Load(config, env, tmp.path());
        qm::BookNode* root = model.tree.AddNode("Books", qm::NodeRoot, nullptr, "r");
        for (int c = 0; c < 10; ++c) {
            qm::BookNode* cat = model.tree.AddNode(QString("Category %1").arg(c), qm::NodeCategory, root,
                                                   QString("2026-01-01 00:00:%1_000").arg(c, 2, 10, QChar('0')));
            for (int b = 0; b < 10; ++b) {
                const QString name = QString("Book %1").arg(b);
                qm::BookNode* book = model.tree.AddNode(name, qm::NodeBook, cat, QString("c%1b%2").arg(c).arg(b));
                for (int p = 0; p < 100; ++p) {
                    model.tree.AddImage(QString("20260101_1200%1_%2.jpg").arg(p % 60, 2, 10, QChar('0')).arg(p, 3, 10, QChar('0')),
                                        book, name, true, false, false, 0, 1, 0, 1);
                }
            }
        }
        model.SaveModel();
    }
    const int runs = getenv("QM_BENCH_RUNS") ? atoi(getenv("QM_BENCH_RUNS")) : 25;
    const std::string path = config.toStdString();
    // Only Load is timed: destroying the model saves it, which is measured below.
    double loadMs = 1e9;
    for (int i = 0; i < runs; ++i) {
        qm::AppModel loaded;
        const auto start = std::chrono::steady_clock::now();
        loaded.Load(config, env, tmp.path());
        loadMs = std::min(loadMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double parseMs = FastestMs(runs, [&] {
        pugi::xml_document doc;
        doc.load_file(path.c_str());
    });

    qm::AppModel model;
    model.Load(config, env, tmp.path());
    const double saveMs = FastestMs(runs, [&] { model.SaveModel(); });
    pugi::xml_document doc;
    doc.load_file(path.c_str());
    const std::string plainPath = (tmp.path() + "/plain.xml").toStdString();
    const double writeMs = FastestMs(runs, [&] { doc.save_file(plainPath.c_str()); });

    std::printf("library: 100 books x 100 pages (10000 page records)\n");
    Figure("load_ms", loadMs, "ms");
    Figure("plain_parse_ms", parseMs, "ms");
    Figure("save_ms", saveMs, "ms");
    Figure("plain_serialise_ms", writeMs, "ms");
    Figure("load_ratio", loadMs / parseMs, "x");
    Figure("save_ratio", saveMs / writeMs, "x");
    return 0;
}
