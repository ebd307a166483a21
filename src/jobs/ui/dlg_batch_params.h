#pragma once

// The parameter dialogs of the batch panel: each asks for what one batch job needs and
// ends with OK only when the choice is complete.

#include <array>
#include <map>

#include "controls/skinned_dialog.h"
#include "jobs/batch/batch_edits.h"

class QLabel;
class QSlider;
class QSpinBox;

namespace qm {

class FButton;
class FButton_WithCheckState;
class UiTexts;

// The shared frame: OK (1007), Cancel (1008) and the close button acting as Cancel, and
// a row of choice buttons of which one is highlighted.
class BatchParamDialog : public SkinnedDialog {
    Q_OBJECT
public:
    enum Control : int { IdOk = 1007, IdCancel = 1008 };

    FButton* OkButton() const { return m_ok; }
    FButton_WithCheckState* Choice(int id) const;
    // The id of the highlighted choice button; 0 before a choice.
    int Chosen() const { return m_chosen; }
    // Highlights a choice button as a click does.
    void Choose(int id);

protected:
    BatchParamDialog(const UiTexts& texts, const QString& title, QSize size, QWidget* parent);
    QString Word(const char* section, const char* key, const char* fallback) const;
    FButton_WithCheckState* MakeChoice(int id, const QString& text, QRect at);
    // Whether OK may be pressed now; a choice makes it so unless a dialog says more.
    virtual bool Complete() const { return m_chosen != 0; }
    void UpdateOk();

    const UiTexts& m_texts;

private:
    FButton* m_ok;
    FButton* m_cancel;
    std::map<int, FButton_WithCheckState*> m_choices;
    int m_chosen = 0;
};

// Colour mode: colour, grey, black and white, remove background, white-paper seal.
class CDlg_BatchProcess_ClrMode : public BatchParamDialog {
    Q_OBJECT
public:
    explicit CDlg_BatchProcess_ClrMode(const UiTexts& texts, QWidget* parent = nullptr);
    // The colour code of the chosen button (1, 2, 3, 6, 5); 0 before a choice.
    int ColourCode() const;
};

// Rotate: left 90, right 90, upside down, mirror, 180 (operations 1..5).
class CDlg_BatchProcess_Rotate : public BatchParamDialog {
    Q_OBJECT
public:
    explicit CDlg_BatchProcess_Rotate(const UiTexts& texts, QWidget* parent = nullptr);
    int Operation() const { return Chosen() ? Chosen() - 1001 : 0; }
};

// Crop: set white (1020) or remove (1021), and four margins of 0..100 pixels.
class CDlg_BatchProcess_Crop : public BatchParamDialog {
    Q_OBJECT
public:
    enum Control : int { IdSetWhite = 1020, IdRemove = 1021, IdLeft = 1011, IdRight = 1012, IdTop = 1013, IdBottom = 1014 };
    static constexpr int kMaxMargin = 100;

    explicit CDlg_BatchProcess_Crop(const UiTexts& texts, QWidget* parent = nullptr);
    int Kind() const { return Chosen() == IdSetWhite ? CropSetWhite : Chosen() == IdRemove ? CropRemove : 0; }
    CropMargins Margins() const;
    QSpinBox* MarginEdit(int id) const;

protected:
    bool Complete() const override;
    // Enter is OK and Esc is Cancel here.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::map<int, QSpinBox*> m_margins;
};

// Saturation, contrast and sharpness: three bars 0..6 starting in the middle.
class CDlg_BatchProcess_BDQ : public BatchParamDialog {
    Q_OBJECT
public:
    explicit CDlg_BatchProcess_BDQ(const UiTexts& texts, QWidget* parent = nullptr);
    // Saturation, contrast, sharpness, each -3..3.
    std::array<int, 3> Values() const;
    QSlider* Bar(int index) const { return m_bars.at(size_t(index)); }
    QLabel* ValueLabel(int index) const { return m_values.at(size_t(index)); }

protected:
    bool Complete() const override { return true; }

private:
    std::array<QSlider*, 3> m_bars{};
    std::array<QLabel*, 3> m_values{};
};

}  // namespace qm
