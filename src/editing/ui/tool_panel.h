#pragma once

#include <QHash>

#include <functional>
#include <initializer_list>
#include <vector>

#include "controls/panel_widget.h"

class QAbstractButton;
class QBoxLayout;
class QLabel;

namespace qm {

class UiTexts;

// The entry (section, key) of the text table, or `fallback` when there is none.
QString ToolText(const UiTexts* texts, const char* section, const char* key, const char* fallback);

// An entry of the text table: section, key, and the words shown when the table has none.
struct Words {
    const char* section;
    const char* key;
    const char* fallback;
};

// A floating tool panel of the page editor: a row of controls, each known by its
// control id. Every button press is reported with its id; the editor holds the rules.
class ToolPanel : public PanelWidget {
    Q_OBJECT
public:
    ToolPanel(const QString& className, const UiTexts* texts, QWidget* parent);

    QWidget* Control(int id) const { return m_controls.value(id); }
    QAbstractButton* Button(int id) const;
    // Enables or disables "save" and "reset" together.
    void EnableSaveReset(bool on);
    // Presses the button `id` as the operator would (when it is enabled).
    void Press(int id);
    // Reads every text of the panel again from the text table (language change).
    void RefreshTexts() override;

signals:
    void command(int id);

protected:
    QAbstractButton* AddButton(int id, const QString& text, QBoxLayout* layout = nullptr);
    // A button or label whose text follows the language.
    QAbstractButton* AddButton(int id, const Words& words, QBoxLayout* layout = nullptr);
    QLabel* AddLabel(const Words& words, QBoxLayout* layout = nullptr);
    QWidget* Add(QWidget* control, int id, QBoxLayout* layout = nullptr);
    QLabel* AddLabel(const QString& text, QBoxLayout* layout = nullptr);
    QString Word(const char* section, const char* key, const char* fallback) const {
        return ToolText(m_texts, section, key, fallback);
    }
    QString Word(const Words& words) const { return Word(words.section, words.key, words.fallback); }
    QBoxLayout* Row() const { return m_row; }
    // The buttons the editing panels share, added in the order given with their control
    // ids; save and reset are the panel's pair and start disabled.
    enum class Common { Save, Reset, Cancel };
    struct CommonButton {
        Common role;
        int id;
    };
    void AddCommonButtons(std::initializer_list<CommonButton> buttons, QBoxLayout* layout = nullptr);

    const UiTexts* m_texts;

private:
    QHash<int, QWidget*> m_controls;
    QBoxLayout* m_row;
    int m_saveId = 0;
    int m_resetId = 0;
};

}  // namespace qm
