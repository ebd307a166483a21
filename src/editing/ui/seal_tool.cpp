/*
 * Imports a seal picture, derives a box size from it and passes the box to the live preview
 * through the hooks. Import() clears what was there, reads and decodes the file, and PlaceBox()
 * then scales the base size by the percentage and hands box and shown flag to setSealBox. The
 * position isn't kept here: SetShown() and SetSizePercent() read it back through sealBox before
 * placing the box again. Hooks left empty are skipped. FillSealState() passes the picture and the
 * shown state on to the composition.
 */
#include "editing/ui/seal_tool.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSlider>

#include "imaging/codec/image_codec.h"
#include "pipeline/edit/seal_rules.h"
#include "pipeline/finishing/seal_composition.h"

namespace qm {

CDlg_AddStempel::CDlg_AddStempel(const UiTexts* texts, Hooks hooks, QWidget* parent)
    : ToolPanel(QStringLiteral("CDlg_AddStempel"), texts, parent),
      m_hooks(std::move(hooks)),
      m_path(new QLineEdit(this)),
      m_show(new QCheckBox(this)),
      m_size(new QSlider(Qt::Horizontal, this)) {
    AddButton(IdOpen, Words{"AddStemple", "AddStemple_ImportStempel0", "打开"});
    m_path->setReadOnly(true);
    m_path->setMinimumWidth(200);
    Add(m_path, IdPath);
    AddButton(IdDelete, Words{"AddStemple", "AddStemple_DeleteStempel0", "删除"});
    Add(m_show, IdShow);
    FollowLanguage([this] { m_show->setText(Word("AddStemple", "AddStemple_CheckStempel0", "Show seal")); });
    AddLabel(Words{"AddStemple", "AddStemple_StaticImgSize0", "Size"});
    m_size->setRange(kMinPercent, kMaxPercent);
    m_size->setValue(kInitialPercent);
    m_size->setFixedWidth(120);
    Add(m_size, IdSize);
    AddButton(IdOk, Words{"AddStemple", "AddStemple_AddOk", "确定"});
    AddButton(IdClose, Words{"AddStemple", "AddStemple_CloseWindow", "关闭"});
    connect(this, &ToolPanel::command, this, [this](int id) {
        switch (id) {
        case IdOpen: OpenFile(); break;
        case IdDelete: DeleteSeal(); break;
        case IdOk:
        case IdClose: hide(); break;
        default: break;
        }
    });
    // clicked comes from the operator and not from setChecked(), so SetShown() can correct the box
    // without calling itself.
    connect(m_show, &QCheckBox::clicked, this, [this](bool on) { SetShown(on); });
    connect(m_size, &QSlider::valueChanged, this, [this](int percent) { SetSizePercent(percent); });
    adjustSize();
}

void CDlg_AddStempel::OpenFile() {
    // Runs before the dialog, so cancelling it leaves the tool without a seal.
    DeleteSeal();
    const QString path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("(*.jpg *.png *.bmp) (*.jpg *.png *.bmp);;All Files (*)"));
    if (!path.isEmpty()) Import(path);
}

bool CDlg_AddStempel::Import(const QString& path) {
    DeleteSeal();
    const SealFileCheck check = CheckSealFile(path);
    cv::Mat seal;
    if (check == SealFileCheck::Ok) {
        codec::CodecError error;
        if (auto decoded = codec::ReadImageFile(QFile::encodeName(path).toStdString(), error, {}, codec::TypeFrom::Content))
            seal = decoded->pixels;
    }
    if (seal.empty()) {
        // A file that passed the check but gave no pixels is reported as Unreadable; otherwise the
        // check's own result is shown.
        const QString text = SealFileMessage(check == SealFileCheck::Ok ? SealFileCheck::Unreadable : check);
        if (m_hooks.message) m_hooks.message(text);
        return false;
    }
    m_seal = seal;
    m_path->setText(path);
    const int factor = SealSizeFactor(seal.cols);
    m_baseSize = QSize(std::max(1, seal.cols / factor), std::max(1, seal.rows / factor));
    m_shown = true;
    m_show->setChecked(true);
    {
        const QSignalBlocker block(m_size);
        m_size->setValue(kInitialPercent);
    }
    m_percent = kInitialPercent;
    PlaceBox(kBoxOrigin);
    return true;
}

void CDlg_AddStempel::PlaceBox(QPoint topLeft) {
    // Multiplying before dividing matters in integers: base width 200 at 75 % gives 200 * 75 / 50
    // = 300, while 75 / 50 first would give 1. The floor of 1 keeps a thin seal from losing a
    // side.
    const QSize size(std::max(1, m_baseSize.width() * m_percent / kInitialPercent),
                     std::max(1, m_baseSize.height() * m_percent / kInitialPercent));
    if (m_hooks.setSealBox) m_hooks.setSealBox(QRect(topLeft, size), Shown());
}

void CDlg_AddStempel::DeleteSeal() {
    m_seal.release();
    m_baseSize = QSize();
    m_shown = false;
    m_path->clear();
    m_show->setChecked(false);
    if (m_hooks.setSealBox) m_hooks.setSealBox(QRect(), false);
}

void CDlg_AddStempel::SetShown(bool shown) {
    if (shown && !HasSeal()) {
        m_show->setChecked(false);
        if (m_hooks.message) m_hooks.message(QStringLiteral("请先导入图片印章"));
        return;
    }
    m_shown = shown;
    m_show->setChecked(shown);
    // Keeps the corner the preview reports; a null rectangle means no place yet and falls back to
    // kBoxOrigin.
    const QRect box = m_hooks.sealBox ? m_hooks.sealBox() : QRect();
    PlaceBox(box.isNull() ? kBoxOrigin : box.topLeft());
}

void CDlg_AddStempel::SetSizePercent(int percent) {
    m_percent = std::clamp(percent, kMinPercent, kMaxPercent);
    // A call from code can bring a value the slider lacks, such as 250 clamped to 200; the blocker
    // keeps the correction from re-entering this method.
    if (m_size->value() != m_percent) {
        const QSignalBlocker block(m_size);
        m_size->setValue(m_percent);
    }
    if (!HasSeal()) return;
    const QRect box = m_hooks.sealBox ? m_hooks.sealBox() : QRect();
    PlaceBox(box.isNull() ? kBoxOrigin : box.topLeft());
}

void CDlg_AddStempel::FillSealState(SealCompositionState& state) const {
    state.seal = m_seal;
    state.sealShown = Shown();
    state.sealEnabled = Shown();
}

}  // namespace qm
