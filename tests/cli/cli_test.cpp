// quillmere-cli's commands run in-process: outputs that are the input, the resolution
// of deskewed pages, one loading path for every command, and failed writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../base/failing_file_ops.h"
#include "../pipeline/synthetic_desk.h"
#include "command_registry.h"
#include "imaging/codec/image_codec.h"

namespace qm::cli {
namespace {

// A file that cannot be opened gives an empty vector, not an error, so comparing with known bytes
// also fails when the file is gone.
std::vector<char> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The stream is a temporary, closed at the end of the statement, so
// the next line can already read the file.
void Write(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

// args[0] picks the command and is not passed on: {"deskew", "X.jpg", "page.jpg"} gives argc 2
// with argv[0] = "X.jpg". args is a copy because run gets mutable pointers into its strings, which
// have to live until run returns.
int RunCli(std::vector<std::string> args) {
    const std::string name = args.front();
    std::vector<char*> argv;
    for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
    return Commands().at(name).run(int(argv.size()), argv.data());
}

// Runs each test in a fresh folder that is also the working folder, so relative forms
// ("L.jpg", "./L.jpg") name files in it. X.jpg is a 400-dpi photo of a sheet on a desk.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        const cv::Mat photo = qm::test::SheetFrame({900, 700}, {560, 400}, 6.0f);
        codec::CodecError error;
        ASSERT_TRUE(codec::WriteImageFile("X.jpg", photo, 400, 400, 92, error)) << error.text;
        source_ = Read("X.jpg");
    }
    // Leaves the folder before dir_, which is destroyed after this call, removes it.
    void TearDown() override { QDir::setCurrent(previous_); }

    QTemporaryDir dir_;
    QString previous_;
    std::vector<char> source_;
};

TEST_F(CliTest, OutputsThatAreTheInputOrEachOtherAreRefused) {
    Write("L.jpg", {'o', 'l', 'd'});
    ASSERT_EQ(::symlink("L.jpg", "linkL.jpg"), 0);
    ASSERT_EQ(::symlink("X.jpg", "linkX.jpg"), 0);
    // A hard link is a full name of its own: resolving links does not lead from it to X.jpg, only
    // the identity of the file does.
    ASSERT_EQ(::link("X.jpg", "hardX.jpg"), 0);
    ASSERT_TRUE(QDir().mkdir("sub"));
    // R.jpg does not exist in these rows, so R.jpg and sub/../R.jpg have to be matched as paths,
    // whereas hardX.jpg has to be matched as a file. The --laser row puts the clash in an option's
    // value.
    const std::vector<std::vector<std::string>> cases = {
        {"flatten", "X.jpg", "X.jpg", "R.jpg"},
        {"flatten", "X.jpg", "L.jpg", "./L.jpg"},
        {"flatten", "X.jpg", "L.jpg", "linkL.jpg"},
        {"flatten", "X.jpg", "R.jpg", "sub/../R.jpg"},
        {"flatten", "X.jpg", "linkX.jpg", "R.jpg"},
        {"flatten", "X.jpg", "R.jpg", "--single", "--laser", "R.jpg"},
        {"flatten", "X.jpg", "hardX.jpg", "--single"},
        {"colour", "X.jpg", "./X.jpg", "--mode", "gray"},
        {"colour", "X.jpg", "hardX.jpg", "--mode", "gray"},
        {"deskew", "X.jpg", "linkX.jpg"},
        {"deskew", "X.jpg", dir_.filePath("sub/../X.jpg").toStdString()},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        // Refused outputs exit with 2; damaged input and failed writes exit with 1 in the tests
        // below.
        EXPECT_EQ(RunCli(args), 2);
        EXPECT_EQ(Read("X.jpg"), source_);
        EXPECT_EQ(Read("L.jpg"), std::vector<char>({'o', 'l', 'd'}));
        EXPECT_FALSE(Exists("R.jpg"));
    }
}

TEST_F(CliTest, DeskewKeepsThePagesResolution) {
    ASSERT_EQ(RunCli({"deskew", "X.jpg", "page.jpg"}), 0);
    codec::CodecError error;
    const auto page = codec::ReadImageFile("page.jpg", error);
    ASSERT_TRUE(page) << error.text;
    // The command line names no resolution, so the 400 dpi set in SetUp has to travel with the
    // image.
    EXPECT_EQ(page->dpiX, 400);
    EXPECT_EQ(page->dpiY, 400);
    // The colour command keeps it the same way.
    ASSERT_EQ(RunCli({"colour", "page.jpg", "grey.png", "--mode", "gray"}), 0);
    // PNG's own resolution field counts whole pixels per metre: 400 dpi becomes 15748, which
    // converts back to 399.9992, so a value from there needs rounding to equal 400.
    const auto grey = codec::ReadImageFile("grey.png", error);
    ASSERT_TRUE(grey) << error.text;
    EXPECT_EQ(grey->dpiX, 400);
}

// One loading path: a truncated JPEG and content that does not match the extension are
// refused by every command, and nothing is written.
TEST_F(CliTest, EveryCommandRefusesDamagedOrMisnamedInput) {
    Write("truncated.jpg", std::vector<char>(source_.begin(), source_.begin() + std::ptrdiff_t(source_.size() / 2)));
    const cv::Mat small(40, 60, CV_8UC3, cv::Scalar(200, 200, 200));
    codec::CodecError error;
    ASSERT_TRUE(codec::WriteImageFile("real.png", small, 300, 300, 90, error));
    // The content stays a complete PNG, so this input is refused for its name alone, not for
    // damage.
    ASSERT_TRUE(QFile::rename("real.png", "misnamed.jpg"));
    for (const char* input : {"truncated.jpg", "misnamed.jpg"}) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"deskew", input, "out.jpg"},
                 {"colour", input, "out.jpg", "--mode", "gray"},
                 {"flatten", input, "out.jpg", "--single"}}) {
            SCOPED_TRACE(args[0] + " " + input);
            EXPECT_EQ(RunCli(args), 1);
            // No run creates out.jpg, so the check holds across all six pairs of input and
            // command.
            EXPECT_FALSE(Exists("out.jpg"));
        }
    }
}

TEST_F(CliTest, AFailedWriteExitsNonZeroAndKeepsTheEarlierOutput) {
    using qm::testing::FailingFileOps;
    using qm::testing::FileStep;
    const std::vector<char> earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"deskew", "X.jpg", "out.jpg"}, {"colour", "X.jpg", "out.jpg", "--mode", "bw"}}) {
        for (FileStep step : {FileStep::Write, FileStep::Sync, FileStep::Rename}) {
            SCOPED_TRACE(args[0] + ": " + qm::testing::FileStepName(step));
            // Written anew each round, so a round that did replace the file cannot upset the next
            // one.
            Write("out.jpg", earlier);
            FailingFileOps ops(step, 1);
            // Declared after ops and so destroyed before it: the installed operations never
            // outlive the object behind them.
            ScopedFileSystemOps installed(ops);
            EXPECT_EQ(RunCli(args), 1);
            // Shows that the chosen step was reached; exit code 1 alone could have another cause.
            EXPECT_TRUE(ops.failed);
            EXPECT_EQ(Read("out.jpg"), earlier);
        }
    }
}

}  // namespace
}  // namespace qm::cli
