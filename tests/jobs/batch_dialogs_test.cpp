// The batch panel and its parameter dialogs, and the import options dialog.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "controls/button.h"
#include "jobs/runner/job_request.h"
#include "jobs/ui/dlg_batch_params.h"
#include "jobs/ui/dlg_batch_process.h"
#include "jobs/ui/dlg_load_files_setting.h"
#include "library/model/app_model.h"

namespace qm {
namespace {

// Checks that what a user picks in the batch and import dialogs comes out as the right codes,
// settings and job requests. The parameter dialogs need only the model's texts and are read back
// through their getters, while the panel and the import dialog take the whole model. PanelTest
// puts recorders in place of the panel's callbacks, so a button press runs through the ticked
// check, the parameter question and the batch run without a second dialog or a real job. The
// import dialog writes straight into model.settings.
TEST(BatchParamDialogs, ChoiceButtonsGiveTheirCodesAndEnableOk) {
    AppModel model;
    CDlg_BatchProcess_ClrMode colour(model.texts);
    CDlg_BatchProcess_Rotate rotate(model.texts);
    // The element type is spelled out because the two addresses have different class types and
    // would not deduce a common one.
    for (BatchParamDialog* dialog : std::initializer_list<BatchParamDialog*>{&colour, &rotate}) {
        EXPECT_FALSE(dialog->OkButton()->isEnabled());
        for (int id = 1002; id <= 1006; ++id) ASSERT_NE(dialog->Choice(id), nullptr) << id;
    }
    // The colour codes do not follow the ids: 1005 gives 6 and 1006 gives 5. Hence a table here,
    // while rotation below is plain arithmetic, 1002 giving 1 and 1006 giving 5.
    const std::pair<int, int> colourCodes[] = {{1002, 1}, {1003, 2}, {1004, 3}, {1005, 6}, {1006, 5}};
    for (const auto& [id, code] : colourCodes) {
        QTest::mouseClick(colour.Choice(id), Qt::LeftButton);
        EXPECT_EQ(colour.ColourCode(), code) << id;
        EXPECT_TRUE(colour.OkButton()->isEnabled());
        // Only the chosen button is highlighted.
        for (int other = 1002; other <= 1006; ++other) EXPECT_EQ(colour.Choice(other)->isChecked(), other == id);
    }
    for (int id = 1002; id <= 1006; ++id) {
        rotate.Choose(id);
        EXPECT_EQ(rotate.Operation(), id - 1001);
    }
    // Enter does not end the colour dialog.
    colour.show();
    // A colour is chosen by now and OK is enabled, so the dialog staying open is due to the key,
    // not to a missing choice.
    QTest::keyClick(&colour, Qt::Key_Return);
    EXPECT_TRUE(colour.isVisible());
}

TEST(BatchParamDialogs, CropNeedsAKindAndAMarginAndCapsTypedMargins) {
    AppModel model;
    CDlg_BatchProcess_Crop crop(model.texts);
    EXPECT_FALSE(crop.OkButton()->isEnabled());
    crop.Choose(CDlg_BatchProcess_Crop::IdRemove);
    EXPECT_FALSE(crop.OkButton()->isEnabled()) << "every margin is 0";
    QSpinBox* top = crop.MarginEdit(CDlg_BatchProcess_Crop::IdTop);
    // QSpinBox keeps its line edit protected, so the test finds it as a child.
    QLineEdit* text = top->findChild<QLineEdit*>();
    // Selecting first makes the digits replace the 0 instead of joining it. A plain range limit of
    // 100 would refuse the last digit and leave 25; here 250 has to become 100.
    text->selectAll();
    QTest::keyClicks(text, "250");
    EXPECT_EQ(top->value(), 100);
    EXPECT_EQ(text->cursorPosition(), text->text().size());
    EXPECT_TRUE(crop.OkButton()->isEnabled());
    crop.MarginEdit(CDlg_BatchProcess_Crop::IdLeft)->setValue(7);
    crop.MarginEdit(CDlg_BatchProcess_Crop::IdBottom)->setValue(9);
    const CropMargins m = crop.Margins();
    // The right margin was never set and stays 0; top carries the capped value.
    EXPECT_EQ(std::tie(m.left, m.right, m.top, m.bottom), std::make_tuple(7, 0, 100, 9));
    EXPECT_EQ(crop.Kind(), CropRemove);
    crop.Choose(CDlg_BatchProcess_Crop::IdSetWhite);
    EXPECT_EQ(crop.Kind(), CropSetWhite);

    // Enter is OK, Esc is Cancel in this dialog.
    crop.show();
    QTest::keyClick(&crop, Qt::Key_Return);
    EXPECT_EQ(crop.result(), QDialog::Accepted);
    CDlg_BatchProcess_Crop other(model.texts);
    other.show();
    QTest::keyClick(&other, Qt::Key_Return);
    EXPECT_TRUE(other.isVisible()) << "Enter without a complete choice";
    QTest::keyClick(&other, Qt::Key_Escape);
    EXPECT_EQ(other.result(), QDialog::Rejected);
    // A QDialog's result is Rejected from the start, so it is this check that proves Esc closed
    // the window.
    EXPECT_FALSE(other.isVisible());
}

TEST(BatchParamDialogs, ToneBarsShowAndReturnTheirOffsetFromTheMiddle) {
    AppModel model;
    CDlg_BatchProcess_BDQ tone(model.texts);
    EXPECT_TRUE(tone.OkButton()->isEnabled());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tone.ValueLabel(i)->text(), "0");
    // The middle of a bar is 3, and the value is the position minus 3: 0 gives -3, 6 gives 3 and 4
    // gives 1.
    tone.Bar(0)->setValue(0);
    tone.Bar(1)->setValue(6);
    tone.Bar(2)->setValue(4);
    EXPECT_EQ(tone.ValueLabel(0)->text(), "-3");
    EXPECT_EQ(tone.ValueLabel(1)->text(), "3");
    EXPECT_EQ(tone.Values(), (std::array<int, 3>{-3, 3, 1}));
}

struct PanelTest : ::testing::Test {
    AppModel model;
    CDlg_BatchProcess panel{model};
    bool ticked = true;
    std::vector<JobRequest> ran;
    QStringList messages, printed;
    JobRequest answer;
    bool ok = true;

    void SetUp() override {
        panel.anyTicked = [this] { return ticked; };
        panel.runBatch = [this](const JobRequest& r) {
            ran.push_back(r);
            return int(JobSucceeded);
        };
        panel.tickedPrintFiles = [] { return QStringList{"a_left.jpg", "a_right.jpg"}; };
        panel.showMessage = [this](const QString&, const QString& text) { messages << text; };
        panel.printFiles = [this](const QStringList& files) { printed = files; };
        // The answer is copied even when ok is false, so in the cancel case only the returned
        // value can keep the job from running.
        panel.askParameters = [this](int, JobRequest& r) {
            r = answer;
            return ok;
        };
    }
};

TEST_F(PanelTest, NothingTickedExplainsAndRunsNothing) {
    ticked = false;
    // Counting from IdColour to IdPrint reaches five buttons, and one message is expected for
    // each.
    for (int id = CDlg_BatchProcess::IdColour; id <= CDlg_BatchProcess::IdPrint; ++id) panel.OnButton(id);
    EXPECT_EQ(messages.size(), 5);
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(PanelTest, OkRunsTheJobCancelDoesNotAndColourIsAnnounced) {
    QSignalSpy colour(&panel, &CDlg_BatchProcess::ColourModeApplied);
    ok = false;
    panel.OnButton(CDlg_BatchProcess::IdRotate);
    EXPECT_TRUE(ran.empty());
    ok = true;
    answer = JobRequest::Mode(JobModeBatchColour);
    answer.JobColourCode = 3;
    QTest::mouseClick(panel.Button(CDlg_BatchProcess::IdColour), Qt::LeftButton);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].WMode, JobModeBatchColour);
    ASSERT_EQ(colour.size(), 1);
    EXPECT_EQ(colour[0][0].toInt(), 3);
    panel.OnButton(CDlg_BatchProcess::IdPrint);
    EXPECT_EQ(printed, (QStringList{"a_left.jpg", "a_right.jpg"}));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(PanelTest, CaptionsBracketTheButtonRow) {
    EXPECT_TRUE(panel.Button(CDlg_BatchProcess::IdColour)->text().startsWith('['));
    EXPECT_TRUE(panel.Button(CDlg_BatchProcess::IdPrint)->text().endsWith(']'));
}

TEST(LoadFilesSetting, OpeningHighlightsAndEveryChoiceIsStoredAtOnce) {
    AppModel model;
    model.settings.ClrMode = "3";
    model.settings.ImageProcessType = "1";
    model.settings.DeskewCrop = "1";
    model.settings.MultiDeskewCrop = "1";
    CDlg_LoadFilesSetting dialog(model);
    int saves = 0;
    // Set after construction, so only the choices made below are counted.
    dialog.saveSettings = [&] { ++saves; };
    // Both flags went in as 1, so the 0 shows that opening the dialog clears them.
    EXPECT_EQ(model.settings.DeskewCrop, "0");
    EXPECT_EQ(model.settings.MultiDeskewCrop, "0");
    EXPECT_TRUE(dialog.Choice(CDlg_LoadFilesSetting::IdRemoveBackground)->isChecked());
    EXPECT_TRUE(dialog.Choice(CDlg_LoadFilesSetting::IdSinglePage)->isChecked());
    EXPECT_FALSE(dialog.Choice(CDlg_LoadFilesSetting::IdColour)->isChecked());

    const std::pair<int, const char*> colours[] = {{CDlg_LoadFilesSetting::IdColour, "0"},
                                                   {CDlg_LoadFilesSetting::IdGrey, "1"},
                                                   {CDlg_LoadFilesSetting::IdBlackWhite, "2"},
                                                   {CDlg_LoadFilesSetting::IdWhiteSeal, "4"}};
    for (const auto& [id, value] : colours) {
        QTest::mouseClick(dialog.Choice(id), Qt::LeftButton);
        EXPECT_EQ(model.settings.ClrMode, value);
        EXPECT_TRUE(dialog.Choice(id)->isChecked());
    }
    model.settings.DeskewCrop = "1";
    dialog.OnChoice(CDlg_LoadFilesSetting::IdDoublePage);
    EXPECT_EQ(model.settings.ImageProcessType, "0");
    EXPECT_EQ(model.settings.DeskewCrop, "1") << "only keep-source turns deskewing off";
    dialog.OnChoice(CDlg_LoadFilesSetting::IdKeepSource);
    EXPECT_EQ(model.settings.ImageProcessType, "2");
    EXPECT_EQ(model.settings.DeskewCrop, "0");
    // Four colour clicks, double page and keep source make six saves, one for each choice.
    EXPECT_EQ(saves, 6);
}

}  // namespace
}  // namespace qm
