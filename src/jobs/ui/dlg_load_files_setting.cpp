/*
 * Shows two groups of choice buttons and writes each click straight into the model's settings. Two
 * tables tie control ids to stored numbers: OnChoice reads them from button to setting, and
 * Highlight reads them back to decide which buttons look checked. The settings are therefore the
 * only record of a choice. OK, Cancel and the close button only end the dialog with a result and
 * do not restore earlier values.
 */
#include "jobs/ui/dlg_load_files_setting.h"

#include "controls/button.h"
#include "controls/static_label.h"
#include "core/base/stored_number.h"
#include "jobs/ui/choice_button.h"
#include "library/model/app_model.h"

namespace qm {
namespace {

// Button -> stored value of the colour-mode radio index and of the process type.
const std::pair<int, int> kColourButtons[] = {
    {CDlg_LoadFilesSetting::IdColour, 0},          {CDlg_LoadFilesSetting::IdGrey, 1},
    {CDlg_LoadFilesSetting::IdBlackWhite, 2},      {CDlg_LoadFilesSetting::IdRemoveBackground, 3},
    {CDlg_LoadFilesSetting::IdWhiteSeal, 4},
};
// Row order matters here as in the colour table: the constructor pairs row i with entry i of its
// text key and fallback arrays, so a new row needs an entry in both and a higher loop limit.
const std::pair<int, int> kTypeButtons[] = {
    {CDlg_LoadFilesSetting::IdDoublePage, 0},
    {CDlg_LoadFilesSetting::IdSinglePage, 1},
    {CDlg_LoadFilesSetting::IdKeepSource, 2},
};

constexpr int kHeight = 470;

}  // namespace

CDlg_LoadFilesSetting::CDlg_LoadFilesSetting(AppModel& model, QWidget* parent)
    : SkinnedDialog(parent, QSize(kWidth, kHeight)), m_model(model) {
    setObjectName(QStringLiteral("CDlg_LoadFilesSetting"));
    const UiTexts& texts = model.texts;
    SetTitle(texts.TextOr("Setting", "Caption", "Import"));
    SetTipVisible(false);
    auto word = [&texts](const char* key, const char* fallback) {
        return texts.TextOr(QStringLiteral("AddStemple"), QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    // Registers the button in m_choices. Highlight uses the result of Choice unchecked, so each id
    // in the two tables has to be created here first.
    auto choice = [this](int id, const QString& text, int y) {
        FButton_WithCheckState* button = MakeChoiceButton(this, id, text, QRect(40, y, kWidth - 80, 30));
        BorrowBackground(button);
        connect(button, &FButton::clicked, this, [this, id] { OnChoice(id); });
        m_choices[id] = button;
    };
    int y = 44;
    MakeLabel(0, word("ClrMode", "Colour mode"))->setGeometry(24, y, kWidth - 48, 22);
    const char* const colourKeys[] = {"ClrMode_clr", "ClrMode_gray", "ClrMode_bw", "ClrMode_RemoveBG",
                                      "ClrMode_WhitePaperSeal"};
    const char* const colourFallbacks[] = {"Colour", "Grey", "Black and white", "Remove background", "White paper seal"};
    // y grows before each button is placed: the colour rows land at 78, 112, 146, 180 and 214, the
    // next label at 258, and the type rows at 292, 326 and 360.
    for (int i = 0; i < 5; ++i) choice(kColourButtons[i].first, word(colourKeys[i], colourFallbacks[i]), y += 34);
    y += 44;
    MakeLabel(0, word("ScanMode", "Page type"))->setGeometry(24, y, kWidth - 48, 22);
    const char* const typeKeys[] = {"DoublePage", "SinglePage", "KeepSrc"};
    const char* const typeFallbacks[] = {"Double page", "Single page", "Keep original"};
    for (int i = 0; i < 3; ++i) choice(kTypeButtons[i].first, word(typeKeys[i], typeFallbacks[i]), y += 34);

    m_load = MakeTextButton(IdLoad, texts.TextOr("Setting", "ButtonConfirm", "OK"));
    FButton* cancel = MakeTextButton(IdCancel, texts.TextOr("Wizard", "ButtonCancel", "Cancel"));
    m_load->move(kWidth / 2 - m_load->width() - 8, kHeight - 44);
    cancel->move(kWidth / 2 + 8, kHeight - 44);
    connect(m_load, &FButton::clicked, this, &QDialog::accept);
    connect(cancel, &FButton::clicked, this, &QDialog::reject);
    connect(CloseButton(), &FButton::clicked, this, &QDialog::reject);
    saveSettings = [this] { m_model.SaveSettings(); };

    // Loaded files are not deskewed and cropped: they are pages already.
    m_model.settings.DeskewCrop = QStringLiteral("0");
    // Changed in memory only; the next OnChoice that calls saveSettings stores it together with
    // the choice.
    m_model.settings.MultiDeskewCrop = QStringLiteral("0");
    Highlight();
}

FButton_WithCheckState* CDlg_LoadFilesSetting::Choice(int id) const {
    const auto found = m_choices.find(id);
    return found == m_choices.end() ? nullptr : found->second;
}

// The two tables share no id, so one click changes one group: 1009 stores ClrMode "2" and leaves
// the page type alone. An id in neither table changes no setting.
void CDlg_LoadFilesSetting::OnChoice(int id) {
    AppSettings& s = m_model.settings;
    for (const auto& [button, value] : kColourButtons)
        if (button == id) s.ClrMode = QString::number(value);
    for (const auto& [button, value] : kTypeButtons)
        if (button == id) {
            s.ImageProcessType = QString::number(value);
            // Keeping the original page also switches both crop settings off; the other two types
            // leave them as they are.
            if (value == 2) {
                s.DeskewCrop = QStringLiteral("0");
                s.MultiDeskewCrop = QStringLiteral("0");
            }
        }
    if (saveSettings) saveSettings();
    Highlight();
}

void CDlg_LoadFilesSetting::Highlight() {
    // The settings hold the numbers as text. A number without a table row leaves its whole group
    // unchecked.
    const int colour = TextToInt(m_model.settings.ClrMode);
    const int type = TextToInt(m_model.settings.ImageProcessType);
    for (const auto& [button, value] : kColourButtons) Choice(button)->setChecked(value == colour);
    for (const auto& [button, value] : kTypeButtons) Choice(button)->setChecked(value == type);
}

}  // namespace qm
