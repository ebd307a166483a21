// skin-gallery [output.png]: renders every skinned control in every state and every
// picture of the skin onto one sheet (by default skin-gallery.png beside the program).

#include "gallery_sheet.h"

#include "controls/button.h"
#include "controls/message_box.h"
#include "controls/picture_ctrl.h"
#include "controls/radio_button.h"
#include "controls/scroll_bar.h"
#include "controls/skin_path.h"
#include "controls/static_label.h"
#include "controls/swatch.h"
#include "controls/tree_scroll_bar.h"

#include <QApplication>
#include <QDirIterator>
#include <map>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using namespace qm;
using gallery::GallerySheet;

// Puts a control into a state the way the mouse would.
void hover(QWidget* w) {
    // sendEvent delivers at once, without the event loop, so the control has handled the move when
    // this returns. The point (3, 3) has to lie inside the control.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(w->mapToGlobal(QPoint(3, 3))), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}
void press(QWidget* w) {
    // No release follows, so the control is left as it is while the button is held.
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(w->mapToGlobal(QPoint(3, 3))), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &down);
}

// Each value is both a cell's caption, through stateName, and a series of actions on a fresh
// control, through apply. A new state needs a case in both.
enum class State { Normal, Hover, Down, Disabled, Checked, CheckedHover, CheckedDisabled, Focus };

const char* stateName(State s) {
    switch (s) {
    case State::Normal: return "normal";
    case State::Hover: return "hover";
    case State::Down: return "down";
    case State::Disabled: return "disabled";
    case State::Checked: return "checked";
    case State::CheckedHover: return "checked, hover";
    case State::CheckedDisabled: return "checked, disabled";
    case State::Focus: return "focused";
    }
    return "";
}

// Expects a control that is new and in its normal state, since nothing is reset first.
void apply(FButtonBase* control, State s) {
    switch (s) {
    case State::Hover: hover(control); break;
    // The move comes before the press, as with a real mouse. The check is cleared last, so a check
    // set by the press cannot show in this cell.
    case State::Down: hover(control); press(control); control->setChecked(false); break;
    case State::Disabled: control->SetDisabled(true); break;
    case State::Checked: control->setChecked(true); break;
    case State::CheckedHover: control->setChecked(true); hover(control); break;
    // Checked first and disabled after, so the check is made while the control still accepts
    // changes.
    case State::CheckedDisabled: control->setChecked(true); control->SetDisabled(true); break;
    case State::Focus: control->setFocusPolicy(Qt::StrongFocus); control->setFocus(); break;
    case State::Normal: break;
    }
}

QString skin(const QString& relative) { return SkinPath(relative); }

// Draws one row with a cell for each state. `make` has to create the control as a child of the
// host it is given and return it; the host deletes it at the end of the turn. Every state gets a
// new control, so no hover or check carries over into the next cell.
template <typename Make>
void stateRow(GallerySheet& sheet, const QString& caption, std::initializer_list<State> states, Make make) {
    sheet.Row(caption);
    for (State s : states) {
        QWidget host;
        host.resize(400, 200);
        FButtonBase* control = make(&host);
        // Shown after the control is made, because a child added to a window already on show would
        // stay hidden, and before the state is applied.
        host.show();
        apply(control, s);
        sheet.Widget(control, stateName(s));
    }
}

void fourPictures(FButton* b, const QString& folder) {
    // The folder is set before the size hint is asked for, so the hint can follow the pictures.
    b->SetPictureFolder(folder);
    b->resize(b->sizeHint());
}

void controls(GallerySheet& sheet) {
    sheet.Section("Skinned controls");
    // The array behind this list lives as long as the variable, so the list can be passed to every
    // row of the loop.
    const auto all4 = {State::Normal, State::Hover, State::Down, State::Disabled};
    const char* toolbar[] = {"StartScan", "rotate/left", "crop", "AutoFlat", "ocr", "print", "export"};
    for (const char* folder : toolbar) {
        // Capturing the loop's `folder` by reference is fine because stateRow runs the function
        // before it returns and keeps no copy.
        stateRow(sheet, QString("FButton  %1").arg(folder), all4, [&](QWidget* host) {
            auto* b = new FButton(host);
            fourPictures(b, folder);
            return b;
        });
    }
    // Checked states take the place of Down and Disabled here.
    stateRow(sheet, "FButton_WithCheckState  showmode/left",
             {State::Normal, State::Hover, State::Checked, State::CheckedHover, State::CheckedDisabled}, [](QWidget* host) {
                 auto* b = new FButton_WithCheckState(host);
                 fourPictures(b, "showmode/left");
                 return b;
             });
    // The only row with the Focus state, so the focus mark is seen together with a text.
    stateRow(sheet, "FButton with text  Button", {State::Normal, State::Hover, State::Down, State::Disabled, State::Focus},
             [](QWidget* host) {
                 auto* b = new FButton(host);
                 fourPictures(b, "Button");
                 b->SetText("OK");
                 b->SetTextFont("Tahoma", 10, false);
                 return b;
             });
    const auto indicatorStates = {State::Normal, State::Hover, State::Checked, State::CheckedHover, State::Disabled};
    // Takes the radio button type, yet serves the check box row as well, since an FCheckBox
    // pointer converts to it.
    const auto indicator = [](FRadioButton* r, const QString& folder, const QString& text) {
        // The order is unchecked, checked, unchecked hover, checked hover, disabled. The rows
        // below that call SetPictures themselves have to keep to it.
        r->SetPictures(skin(folder + "/unchecked.png"), skin(folder + "/checked.png"), skin(folder + "/unchecked_hover.png"),
                       skin(folder + "/checked_hover.png"), skin(folder + "/disabled.png"));
        r->setText(text);
        r->resize(130, 22);
    };
    stateRow(sheet, "FRadioButton", indicatorStates, [&](QWidget* host) {
        auto* r = new FRadioButton(host);
        indicator(r, "RadioButton", "Grey mode");
        return r;
    });
    stateRow(sheet, "FCheckBox", indicatorStates, [&](QWidget* host) {
        auto* c = new FCheckBox(host);
        indicator(c, "CheckBox", "Deskew single");
        return c;
    });
    stateRow(sheet, "FRadioButton_WithTextAlign", {State::Normal, State::Hover, State::Checked, State::Disabled}, [](QWidget* host) {
        auto* r = new FRadioButton_WithTextAlign(host);
        // down.png is passed twice, so checked and checked with hover share one picture.
        r->SetPictures(skin("Button/normal.png"), skin("Button/down.png"), skin("Button/hover.png"), skin("Button/down.png"),
                       skin("Button/disabled.png"));
        r->SetText("Append");
        r->SetTextMargins(4, 2, 4, 2);
        r->resize(88, 28);
        return r;
    });
    stateRow(sheet, "CheckBox-Big (page rows)", {State::Normal, State::Hover, State::Checked, State::CheckedHover}, [](QWidget* host) {
        auto* c = new FCheckBox(host);
        // Normal.png also fills the place of the disabled picture, and the row has no Disabled
        // cell.
        c->SetPictures(skin("CheckBox-Big/Normal.png"), skin("CheckBox-Big/Normal_selected.png"), skin("CheckBox-Big/hover.png"),
                       skin("CheckBox-Big/Down_selected.png"), skin("CheckBox-Big/Normal.png"));
        c->setText("");
        c->resize(22, 22);
        return c;
    });

    sheet.Row("FPictureCtrl");
    for (const char* file : {"logo.ico", "tooltip/light.png", "tooltip/warning.png"}) {
        // This control has no host and is never shown; QWidget::render paints hidden widgets too.
        // Its size has to be set by hand, as no layout does it.
        FPictureCtrl picture;
        picture.SetPicture(skin(file));
        picture.SetPlacement(PlacementFit);
        picture.resize(32, 32);
        sheet.Widget(&picture, file);
    }

    sheet.Row("FStatic");
    {
        // Each label is an object of its own, so no font, colour or line setting leaks from one
        // cell into the next.
        FStatic plain;
        plain.SetLabelFont("Tahoma", 10, false);
        plain.SetLabelColor(Qt::white);
        plain.SetText("Book name");
        plain.resize(120, 24);
        sheet.Widget(&plain, "white label");
        FStatic bold;
        bold.SetLabelFont("Tahoma", 11, true);
        bold.SetLabelColor(Qt::white);
        bold.SetText("Export Setting");
        bold.resize(140, 24);
        sheet.Widget(&bold, "bold");
        FStatic link;
        link.SetLabelFont("Tahoma", 10, false, false, true);
        link.SetLabelColor(QColor(96, 164, 246));
        link.SetLink(true);
        link.SetText("https://example.org");
        link.resize(160, 24);
        sheet.Widget(&link, "link");
        FStatic wrapped;
        wrapped.SetLabelFont("Tahoma", 10, false);
        wrapped.SetLabelColor(Qt::white);
        // Wrapping needs both this setting and a height for several lines, hence the 52 pixels
        // where the other labels have 24.
        wrapped.SetSingleLine(false);
        wrapped.SetAlignment(Qt::AlignLeft | Qt::AlignTop);
        wrapped.SetText("Click OK button to continue, or cancel. This label wraps its words.");
        wrapped.resize(200, 52);
        sheet.Widget(&wrapped, "multi-line");
        FStatic elided;
        elided.SetLabelFont("Tahoma", 10, false);
        elided.SetLabelColor(Qt::white);
        // The text has to stay wider than the 150 pixels set below, or the cell would show no
        // ellipsis.
        elided.SetText("A single line that is far too long for its label");
        elided.resize(150, 24);
        sheet.Widget(&elided, "single line, ellipsis");
    }
    // No colour is set on the label, so the cells show the ones it starts with.
    stateRow(sheet, "FStatic_ColorMode (default colours)", {State::Normal, State::Hover, State::Checked, State::CheckedHover},
             [](QWidget* host) {
                 auto* label = new FStatic_ColorMode(host);
                 label->SetText("colorMode");
                 label->SetTextFont("tahoma", 10, false);
                 label->resize(100, 28);
                 return label;
             });
    stateRow(sheet, "FStatic_withStateColor", {State::Normal, State::Hover}, [](QWidget* host) {
        auto* label = new FStatic_withStateColor(host);
        label->SetText("Scan requirement");
        label->resize(130, 24);
        return label;
    });

    sheet.Row("FClr  (normal, hover, selected)");
    const QColor pens[] = {QColor(0, 0, 0), QColor(255, 255, 255), QColor(255, 0, 0), QColor(0, 255, 0),
                           QColor(0, 0, 255), QColor(128, 128, 128), QColor(255, 0, 254), QColor(128, 0, 0)};
    // The third swatch is hovered and the fifth selected; the others show just their colour and
    // have no caption.
    for (int i = 0; i < 8; ++i) {
        QWidget host;
        auto* swatch = new FClr(&host);
        swatch->resize(22, 22);
        swatch->SetColor(pens[i]);
        if (i == 2) hover(swatch);
        if (i == 4) swatch->SetSelected(true);
        sheet.Widget(swatch, i == 2 ? "hover" : (i == 4 ? "selected" : ""));
    }
    sheet.Row("FXinZhuang");
    // Two shapes by two selection states give four cells: ellipse, ellipse selected, rectangle,
    // rectangle selected.
    for (int shape : {1, 0}) {
        for (bool selected : {false, true}) {
            FXinZhuang swatch;
            swatch.resize(30, 30);
            swatch.SetShape(shape);
            swatch.SetColor(QColor(255, 0, 0));
            swatch.SetSelected(selected);
            sheet.Widget(&swatch, QString(shape == 1 ? "ellipse" : "rectangle") + (selected ? ", selected" : ""));
        }
    }

    sheet.Row("FScrollBar  ScrollBar/Vscroll.bmp");
    // One bar per entry: position, page size, caption, mouse point and whether the button is held.
    // With the range 0 to 200 and a page of 20 the last position is 200 - 20 = 180. A page of 400
    // is larger than the range, and the bar is 220 high, so y = 5 lies near its top and y = 214
    // near its bottom.
    const struct { int pos; int page; const char* what; QPoint mouse; bool pressed; } bars[] = {
        {0, 20, "top", {}, false}, {90, 20, "middle", {}, false}, {180, 20, "end", {}, false},
        {90, 0, "page 0", {}, false}, {0, 400, "page covers range", {}, false},
        {60, 20, "arrow hovered", {6, 5}, false}, {60, 20, "thumb hovered", {6, 80}, false},
        {60, 20, "arrow pressed", {6, 214}, true}};
    for (const auto& b : bars) {
        QWidget host;
        FScrollBar bar(Qt::Vertical, &host);
        bar.LoadSkin(skin("ScrollBar/Vscroll.bmp"));
        bar.resize(13, 220);
        // Range and page are set before the position, so the position is judged against its final
        // limits.
        bar.SetRange(0, 200);
        bar.SetPage(b.page);
        bar.SetPos(b.pos);
        // A null point stands for "no mouse". QPoint calls (0, 0) null, so an entry cannot put the
        // mouse on that corner.
        if (!b.mouse.isNull()) {
            QMouseEvent move(QEvent::MouseMove, QPointF(b.mouse), QPointF(b.mouse), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&bar, &move);
            // A press always follows a move to the same point, the order a real mouse gives.
            if (b.pressed) {
                QMouseEvent down(QEvent::MouseButtonPress, QPointF(b.mouse), QPointF(b.mouse), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(&bar, &down);
            }
        }
        sheet.Widget(&bar, b.what);
    }

    sheet.Row("CScrollBarTree");
    {
        // Six categories with five books each make 36 rows, too many for 220 pixels, and the long
        // names are there to overrun the width, so both bars appear.
        CScrollBarTree tree;
        tree.setHeaderHidden(true);
        tree.setStyleSheet("QTreeWidget { background: rgb(83,83,83); color: white; border: none; }");
        tree.resize(240, 220);
        for (int c = 0; c < 6; ++c) {
            // The tree owns the categories and each category its books, so none of them is deleted
            // here.
            auto* category = new QTreeWidgetItem(&tree, QStringList{QString("Category %1").arg(c + 1)});
            for (int b = 0; b < 5; ++b) new QTreeWidgetItem(category, QStringList{QString("Book %1 of a long series name").arg(b + 1)});
            category->setExpanded(true);
        }
        tree.show();
        // setValue clamps to the bar's range, which follows from the laid-out rows, so the tree
        // has to be filled, expanded and shown first.
        tree.verticalScrollBar()->setValue(8);
        sheet.Widget(&tree, "vertical and horizontal skinned bars");
    }

    sheet.Row("CDlg_MessageBox");
    // The three entries cover the icon numbers 0 to 2 and both button layouts. The double
    // backslash puts a backslash and the letter n into the text, not a line break, and the box
    // receives it in that form.
    const struct { const char* text; const char* title; bool two; int icon; } boxes[] = {
        {"Do you want to save?", "Tooltip", true, 0},
        {"Invalid image\\nPlease choose a valid image", "Warning", false, 1},
        {"are you sure to remove images that selected\\nClick OK button to continue, or cancel", "Warning", true, 2}};
    for (const auto& b : boxes) {
        CDlg_MessageBox box;
        // The fields are filled in before the box is shown. show() returns at once, so no answer
        // is awaited.
        box.m_strMessage = b.text;
        box.m_strTitle = b.title;
        box.m_bTwoButtons = b.two;
        box.m_nIconKind = b.icon;
        box.show();
        sheet.Widget(&box, QString("icon %1, %2").arg(b.icon).arg(b.two ? "OK + Cancel" : "OK only"));
        box.hide();
    }

    sheet.Row("Nine-part background  bg/bg_small.png");
    {
        QImage dialog(360, 200, QImage::Format_ARGB32_Premultiplied);
        // Starts transparent, so whatever the background picture leaves open shows the tile's
        // grey.
        dialog.fill(Qt::transparent);
        QPainter painter(&dialog);
        FCommonAPI::DrawNinePart(painter, QPixmap(skin("bg/bg_small.png")), dialog.rect(), kDialogBackgroundMargins);
        // Painting has to end before the image is handed on.
        painter.end();
        // The limit of 400 x 220 is larger than the 360 x 200 image, so it is shown unscaled and
        // the margins can be judged pixel by pixel.
        sheet.Picture(dialog, "360 × 200, margins 1, 33, 1, 31", {400, 220});
    }
}

// Where a file goes in its folder's group: the states in the order a user meets
// them, then everything else by name.
int stateRank(const QString& name) {
    // Entries have to be in lower case, because the name is lowered before the search. The
    // position in the list is the rank, so a new state goes where it should appear.
    static const QStringList order = {
        "normal",       "normalscan",      "normal_sel",    "unchecked",      "unchecked_hover", "checked",
        "checked_hover", "normal_selected", "hover",         "hover_sel",      "down",            "down_sel",
        "down_selected", "disabled",        "disabled_sel",  "show",           "hover_show",      "hide",
        "hover_hide",    "close_normal",    "close_hover",   "close_down",     "close_normal_2",  "close_hover_2",
        "close_down_2",  "delete_normal",   "delete_hover",  "delete_down",    "delete_disabled"};
    // Only the part before the first dot counts, in any case: "Normal_selected.png" is looked up
    // as "normal_selected" and gets rank 7.
    const int rank = order.indexOf(name.section('.', 0, 0).toLower());
    // Unlisted names all get 29, the list's length, one past the last rank, and so come after
    // every known state.
    return rank < 0 ? order.size() : rank;
}

void pictures(GallerySheet& sheet) {
    sheet.Section("Skin pictures  (resource/image), grouped by folder");
    const QString root = SkinPath("");
    // Orders the folders as a reader expects, whatever their case. To the map, names that differ
    // only in case are one key.
    struct NoCase {
        bool operator()(const QString& a, const QString& b) const { return a.compare(b, Qt::CaseInsensitive) < 0; }
    };
    std::map<QString, QStringList, NoCase> folders;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // `root` has to end in a slash: the rest is then a relative path, and the full path is put
        // together again below without adding one.
        const QString file = it.next().mid(root.size());
        // "rotate/left/normal.png" goes into folder "rotate/left" as "normal.png". Files directly
        // in the root have no folder part and are gathered under the marker "(top)".
        folders[file.contains('/') ? file.section('/', 0, -2) : QString("(top)")].append(file.section('/', -1));
    }
    // The empty caption opens a row without the caption column, so the groups use the sheet's full
    // width.
    sheet.Row("");
    for (const auto& [folderName, files] : folders) {
        // Sorting needs a copy, as the map's entries are constant in this loop.
        QStringList names = files;
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            const int ra = stateRank(a), rb = stateRank(b);
            // Rank decides first. Equal ranks, as among unlisted names, are settled by name
            // without regard to case.
            return ra != rb ? ra < rb : a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QList<QPair<QImage, QString>> group;
        for (const QString& name : names) {
            // The "(top)" marker is no real folder and has to be dropped from the path.
            const QString path = root + (folderName == "(top)" ? QString() : folderName + "/") + name;
            QImageReader reader(path);
            QImage image = reader.read();
            // An unreadable file is not skipped: a red square with its name keeps it visible on
            // the sheet, and the other files still follow.
            if (image.isNull()) {
                image = QImage(16, 16, QImage::Format_ARGB32);
                image.fill(Qt::red);
                group.append({image, name + " UNREADABLE"});
                continue;
            }
            // An animation shows every frame.
            const int frames = reader.imageCount();
            // A count of 0 or 1, which formats without animation give, leaves the plain name and
            // skips the loop below.
            group.append({image, frames > 1 ? name + " 1/" + QString::number(frames) : name});
            // The first frame is already read, so counting starts at 2. Three frames give the
            // captions "name 1/3", "2" and "3"; the loop ends early if the reader cannot move on.
            for (int frame = 2; frame <= frames && reader.jumpToNextImage(); ++frame) {
                group.append({reader.read(), QString::number(frame)});
            }
        }
        sheet.Group(folderName, group);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Has to happen before QApplication is built, since that is when the platform is chosen. A
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Read after QApplication is built: it removes the options it knows from argc and argv, and
    // applicationDirPath needs it as well.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QCoreApplication::applicationDirPath() + "/skin-gallery.png";
    GallerySheet sheet(1500);
    controls(sheet);
    pictures(sheet);
    const QImage image = sheet.Finish();
    // The picture format follows from the file name's extension. A failed save is reported and
    // gives exit code 1.
    if (!image.save(out)) {
        std::fprintf(stderr, "skin-gallery: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("skin-gallery: %s (%d × %d)\n", qPrintable(out), image.width(), image.height());
    return 0;
}
