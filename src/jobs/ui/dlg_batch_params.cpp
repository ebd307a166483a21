/*
 * Builds the modal parameter dialogs on one shared base. A click on a choice goes to Choose, which
 * records the id, moves the check mark and has UpdateOk ask the virtual Complete() whether OK may
 * be pressed. The dialogs start no job themselves: the caller runs exec() and, after acceptance,
 * reads the answer from getters such as ColourCode, Margins or Values. The button ids also carry
 * meaning, so the order of the caption tables decides which result a button gives.
 */
#include "jobs/ui/dlg_batch_params.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>

#include <functional>

#include "controls/button.h"
#include "controls/static_label.h"
#include "core/texts/text_table.h"
#include "jobs/ui/choice_button.h"

namespace qm {
namespace {

constexpr int kWidth = 520;
constexpr int kMargin = 24;

const char* const kInputStyle =
    "QSpinBox { background: rgb(70,70,74); color: white; border: 1px solid rgb(110,110,116);"
    " padding: 2px; font-family: Tahoma; font-size: 10pt; }"
    "QLabel { color: white; font-family: Tahoma; font-size: 10pt; }"
    "QSlider::groove:horizontal { height: 4px; background: rgb(110,110,116); }"
    "QSlider::handle:horizontal { width: 12px; margin: -6px 0; background: rgb(47,128,237); border-radius: 3px; }";

}  // namespace

BatchParamDialog::BatchParamDialog(const UiTexts& texts, const QString& title, QSize size, QWidget* parent)
    : SkinnedDialog(parent, size), m_texts(texts) {
    SetTitle(title);
    SetTipVisible(false);
    setStyleSheet(QString::fromLatin1(kInputStyle));
    m_ok = MakeTextButton(IdOk, Word("Setting", "ButtonConfirm", "OK"));
    m_cancel = MakeTextButton(IdCancel, Word("Wizard", "ButtonCancel", "Cancel"));
    m_ok->move(size.width() / 2 - m_ok->width() - 12, size.height() - 44);
    m_cancel->move(size.width() / 2 + 12, size.height() - 44);
    // Complete() is virtual and a derived override is not active yet in this constructor, so OK
    // simply starts disabled. A dialog that is complete from the start has to call UpdateOk in its
    // own constructor.
    m_ok->setEnabled(false);
    connect(m_ok, &FButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &FButton::clicked, this, &QDialog::reject);
    connect(CloseButton(), &FButton::clicked, this, &QDialog::reject);
}

QString BatchParamDialog::Word(const char* section, const char* key, const char* fallback) const {
    // The fallback is read as UTF-8, unlike section and key, because some captions hold a degree
    // sign.
    return m_texts.TextOr(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Ids must be unique within a dialog: a second button with the same id would replace the first in
// m_choices, and Choose would then no longer uncheck the first.
FButton_WithCheckState* BatchParamDialog::MakeChoice(int id, const QString& text, QRect at) {
    FButton_WithCheckState* button = MakeChoiceButton(this, id, text, at);
    BorrowBackground(button);
    connect(button, &FButton::clicked, this, [this, id] { Choose(id); });
    m_choices[id] = button;
    return button;
}

FButton_WithCheckState* BatchParamDialog::Choice(int id) const {
    const auto found = m_choices.find(id);
    return found == m_choices.end() ? nullptr : found->second;
}

void BatchParamDialog::Choose(int id) {
    // An id without a button leaves the earlier choice as it was.
    if (!Choice(id)) return;
    m_chosen = id;
    // Setting every button, the clicked one included, leaves exactly one checked even when the
    // click itself toggled the chosen button off.
    for (const auto& [other, button] : m_choices) button->setChecked(other == id);
    UpdateOk();
}

void BatchParamDialog::UpdateOk() { m_ok->setEnabled(Complete()); }

// The five choices of the colour and rotate dialogs, three to a row so that every
// caption fits.
static void ChoiceRow(const std::function<void(int, QRect)>& make) {
    // Two gaps of 8 separate three columns: (520 - 48 - 16) / 3 = 152. The fifth button (i = 4)
    // gets id 1006 and lands in the second row at x = 24 + 160 = 184, y = 56 + 42 = 98.
    const int width = (kWidth - 2 * kMargin - 2 * 8) / 3;
    for (int i = 0; i < 5; ++i) make(1002 + i, QRect(kMargin + (i % 3) * (width + 8), 56 + (i / 3) * 42, width, 34));
}

CDlg_BatchProcess_ClrMode::CDlg_BatchProcess_ClrMode(const UiTexts& texts, QWidget* parent)
    : BatchParamDialog(texts, texts.TextOr("Setting", "BatchProcess_ColorMode", "Colour mode"), {kWidth, 200}, parent) {
    setObjectName(QStringLiteral("CDlg_BatchProcess_ClrMode"));
    const char* const keys[] = {"ClrMode_clr", "ClrMode_gray", "ClrMode_bw", "ClrMode_RemoveBG", "ClrMode_WhitePaperSeal"};
    const char* const fallbacks[] = {"Colour", "Grey", "Black and white", "Remove background", "White paper seal"};
    // ChoiceRow hands out ids from 1002 up, so id - 1002 is the index into both tables, which must
    // keep the same order.
    ChoiceRow([&](int id, QRect at) { MakeChoice(id, Word("AddStemple", keys[id - 1002], fallbacks[id - 1002]), at); });
}

int CDlg_BatchProcess_ClrMode::ColourCode() const {
    // The codes do not follow the button order at the end (1005 gives 6, 1006 gives 5), so they
    // cannot be computed from the id.
    switch (Chosen()) {
    case 1002: return 1;
    case 1003: return 2;
    case 1004: return 3;
    case 1005: return 6;
    case 1006: return 5;
    default: return 0;
    }
}

CDlg_BatchProcess_Rotate::CDlg_BatchProcess_Rotate(const UiTexts& texts, QWidget* parent)
    : BatchParamDialog(texts, texts.TextOr("Setting", "BatchProcess_Rotate", "Rotate"), {kWidth, 200}, parent) {
    setObjectName(QStringLiteral("CDlg_BatchProcess_Rotate"));
    // Operation() is the id less 1001, so the position here fixes the operation: the first entry
    // (1002) is 1, the fifth (1006) is 5. Moving a caption would change what its button does.
    const char* const keys[] = {"BatchProcess_Rotate_left90", "BatchProcess_Rotate_right90", "BatchProcess_Rotate_CZMirror",
                                "BatchProcess_Rotate_SPMirror", "BatchProcess_Rotate_180"};
    const char* const fallbacks[] = {"Left 90\u00b0", "Right 90\u00b0", "Upside down", "Mirror", "180\u00b0"};
    ChoiceRow([&](int id, QRect at) { MakeChoice(id, Word("Setting", keys[id - 1002], fallbacks[id - 1002]), at); });
}

CDlg_BatchProcess_Crop::CDlg_BatchProcess_Crop(const UiTexts& texts, QWidget* parent)
    : BatchParamDialog(texts, texts.TextOr("Setting", "BatchProcess_Crop", "Crop"), {kWidth, 290}, parent) {
    setObjectName(QStringLiteral("CDlg_BatchProcess_Crop"));
    MakeLabel(0, Word("Setting", "BatchProcess_Crop_ProcessType", "Process type"))->setGeometry(kMargin, 50, 200, 22);
    // Two halves of (520 - 48 - 8) / 2 = 232; the second starts at 264 and ends at 496, on the
    // right margin.
    const int half = (kWidth - 2 * kMargin - 8) / 2;
    MakeChoice(IdSetWhite, Word("Setting", "BatchProcess_Crop_SetWhite", "Set white"), {kMargin, 76, half, 32});
    MakeChoice(IdRemove, Word("Setting", "BatchProcess_Crop_Remove", "Remove"), {kMargin + half + 8, 76, half, 32});
    MakeLabel(0, Word("Setting", "BatchProcess_Crop_MarginSetting", "Margins"))->setGeometry(kMargin, 122, 200, 22);
    const std::pair<int, const char*> edits[] = {{IdLeft, "BatchProcess_Crop_LeftMargin"},
                                                 {IdRight, "BatchProcess_Crop_RightMargin"},
                                                 {IdTop, "BatchProcess_Crop_TopMargin"},
                                                 {IdBottom, "BatchProcess_Crop_BottomMargin"}};
    const char* const fallbacks[] = {"Left", "Right", "Top", "Bottom"};
    // Two columns, 248 apart, and two rows. The bottom margin (i = 3) has its label at 272, 186
    // and its edit at x = 388.
    for (int i = 0; i < 4; ++i) {
        const int column = kMargin + (i % 2) * (kWidth / 2 - kMargin / 2);
        const int row = 150 + (i / 2) * 36;
        MakeLabel(0, Word("Setting", edits[i].second, fallbacks[i]))->setGeometry(column, row, 110, 26);
        auto* edit = new QSpinBox(this);
        edit->setProperty("controlId", edits[i].first);
        // Wider than allowed, so a typed 250 arrives and is replaced by 100 below rather
        // than the keystroke being swallowed.
        edit->setRange(0, 9999);
        edit->setGeometry(column + 116, row, 100, 28);
        // setValue emits valueChanged again, so the handler runs nested once with 100, which
        // passes the test. The cursor then goes behind the digits so that typing continues at the
        // end.
        connect(edit, &QSpinBox::valueChanged, this, [this, edit](int value) {
            if (value > kMaxMargin) {
                edit->setValue(kMaxMargin);
                edit->findChild<QLineEdit*>()->end(false);
            }
            UpdateOk();
        });
        m_margins[edits[i].first] = edit;
    }
}

QSpinBox* CDlg_BatchProcess_Crop::MarginEdit(int id) const {
    const auto found = m_margins.find(id);
    return found == m_margins.end() ? nullptr : found->second;
}

CropMargins CDlg_BatchProcess_Crop::Margins() const {
    // Dereferences all four edits, so it may be called only once the constructor has made them.
    return {MarginEdit(IdLeft)->value(), MarginEdit(IdRight)->value(), MarginEdit(IdTop)->value(),
            MarginEdit(IdBottom)->value()};
}

bool CDlg_BatchProcess_Crop::Complete() const {
    // Kind() is 0 until set white or remove is chosen. After that one non-zero margin is enough:
    // 0, 0, 5, 0 is complete, four zeros are not. Both Choose and the edits call UpdateOk, so the
    // order of input does not matter.
    if (Kind() == 0) return false;
    const CropMargins m = Margins();
    return m.left != 0 || m.right != 0 || m.top != 0 || m.bottom != 0;
}

void CDlg_BatchProcess_Crop::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter with OK disabled is swallowed here, so an incomplete choice cannot be accepted
        // from the keyboard.
        if (OkButton()->isEnabled()) accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    BatchParamDialog::keyPressEvent(event);
}

CDlg_BatchProcess_BDQ::CDlg_BatchProcess_BDQ(const UiTexts& texts, QWidget* parent)
    : BatchParamDialog(texts, texts.TextOr("Setting", "BatchProcess_BDQ", "Saturation, contrast, sharpness"), {kWidth, 250},
                       parent) {
    setObjectName(QStringLiteral("CDlg_BatchProcess_BDQ"));
    const char* const keys[] = {"Saturation", "Contrast", "Sharpen"};
    for (int i = 0; i < 3; ++i) {
        const int row = 56 + i * 44;
        MakeLabel(0, Word("Setting", keys[i], keys[i]))->setGeometry(kMargin, row, 120, 26);
        auto* bar = new QSlider(Qt::Horizontal, this);
        // A position is the value plus 3, so the middle position 3 stands for 0 and the ends for
        // -3 and 3.
        bar->setRange(0, 6);
        bar->setValue(3);
        // Qt's default page step of 10 would throw the bar from one end to the other.
        bar->setPageStep(1);
        bar->setGeometry(kMargin + 130, row, kWidth - 2 * kMargin - 130 - 50, 26);
        auto* value = new QLabel(QStringLiteral("0"), this);
        value->setGeometry(kWidth - kMargin - 40, row, 40, 26);
        // Connected after setValue(3), which is why the label is created with its "0" already in
        // place.
        connect(bar, &QSlider::valueChanged, value, [value](int position) { value->setNum(position - 3); });
        m_bars[size_t(i)] = bar;
        m_values[size_t(i)] = value;
    }
    // The base constructor left OK disabled, and no choice button here would ever enable it. At
    // this point the override of Complete() is active and returns true.
    UpdateOk();
}

std::array<int, 3> CDlg_BatchProcess_BDQ::Values() const {
    // Shifts the positions back around zero: 5 becomes 2, and an untouched bar gives 0.
    return {m_bars[0]->value() - 3, m_bars[1]->value() - 3, m_bars[2]->value() - 3};
}

}  // namespace qm
