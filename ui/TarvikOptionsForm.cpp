/*
 * Builds the options dialog in code, fills it from the settings and writes the choices back on OK.
 * The constructor runs in a fixed order: the controls are created and wired, then chained for the
 * Tab key, then given their starting values, since the later steps use the widget pointers. While
 * the dialog is open, a change in a colour list recolours the sample labels and leaves the
 * settings file alone. Each list keeps its choice in ChoosedColor, where DefaultColorMark stands
 * for the built-in colour and is replaced by it before painting or saving.
 */
#include "ui/TarvikOptionsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <functional>

#include "settings/IniFile.h"
#include "ui/ColorDropDown.h"
#include "ui/ColorMap.h"
#include "ui/ErrorGuard.h"
#include "ui/Pictures.h"
#include "ui/TGroupBox.h"
#include "ui/TextCodec.h"
#include "ui/TextField.h"

namespace tarvik::ui {

namespace {

// Hands the same pointer back with its own type, so that a control can be created, placed and
// stored in one expression. The coordinates are relative to the widget's parent.
template <typename T>
T* Place(T* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Converts against the application's palette, not the label's, so a colour already put on a sample
// label has no part in the result.
QColor ToColor(TColor color) {
    return ToQColor(color, QApplication::palette());
}

// Turns a list's choice into a real colour: DefaultColorMark gives defaultColor, and another value
// comes back unchanged.
TColor OrDefault(TColor chosen, TColor defaultColor) {
    return chosen == DefaultColorMark ? defaultColor : chosen;
}

// Changes one role in a copy of the palette and sets the copy back. The text colour is kept, so
// this and SetTextColor can be called in either order.
void SetBackground(QLabel* label, TColor color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, ToColor(color));
    label->setPalette(palette);
}

void SetTextColor(QLabel* label, TColor color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToColor(color));
    label->setPalette(palette);
}

// A default colour shows the default item; a standard one its swatch; any other the last item,
// which the closed field draws as a swatch of ChoosedColor.
void ShowStartColor(TColorDropDown* dropDown, TColor value, TColor defaultColor) {
    // Tested before the standard colours, so a default that is also among them shows as the
    // default item.
    if (value == defaultColor) {
        dropDown->ChoosedColor = DefaultColorMark;
        return;
    }
    // The items must be there before count() is read, since its last index is the fallback for a
    // colour outside StdColors.
    dropDown->EnsureFilled();
    int item = dropDown->count() - 1;
    for (int i = 0; i < static_cast<int>(StdColors.size()); ++i) {
        if (StdColors[i] == value) {
            // Item 0 is the default item, so the standard colours are shifted by one: a match at
            // StdColors[2] selects item 3.
            item = i + 1;
            break;
        }
    }
    dropDown->setCurrentIndex(item);
    // Set after the index, so the exact value stands in the end, also for a colour that has no
    // swatch of its own.
    dropDown->ChoosedColor = value;
}

// A white page with a folded corner under yellow rays: "pick a file".
QIcon FilePickerIcon() {
    QPixmap pixmap(16, 16);
    // A new pixmap's contents are undefined until filled; the transparent fill lets the button
    // show around the page.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QPainterPath page;
    page.moveTo(3.5, 4.5);
    page.lineTo(9.5, 4.5);
    page.lineTo(12.5, 7.5);
    page.lineTo(12.5, 15.5);
    page.lineTo(3.5, 15.5);
    page.closeSubpath();
    painter.setPen(QColor(0, 0, 0));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawPath(page);
    painter.drawLine(QPointF(9.5, 4.5), QPointF(9.5, 7.5));
    painter.drawLine(QPointF(9.5, 7.5), QPointF(12.5, 7.5));
    painter.setPen(QColor(128, 128, 128));
    for (int y = 9; y <= 13; y += 2) painter.drawLine(5, y, 10, y);
    painter.setPen(QColor(255, 200, 0));
    painter.drawLine(13, 0, 13, 3);
    painter.drawLine(11, 2, 12, 3);
    painter.drawLine(15, 2, 14, 3);
    painter.drawLine(14, 5, 15, 5);
    return QIcon(pixmap);
}

// The path exactly as the system resolves it (a ".." is not taken away, since the folder before
// it may be a link), shown as plain text on one line.
QString ResolvedPathTip(const QString& name) {
    // The style stops the tooltip from wrapping a long path, and the escaping keeps a name such as
    // "a<b.txt" from being read as markup.
    return QStringLiteral("<p style='white-space:pre'>") +
           QDir::current().absoluteFilePath(name).toHtmlEscaped() + QStringLiteral("</p>");
}

QLabel* ExampleLabel(QWidget* parent, int top) {
    auto* label = Place(new QLabel(QStringLiteral("Пример"), parent), 6, top, 78, 17);
    label->setAlignment(Qt::AlignCenter);
    // Without this a label leaves its background unpainted, and the colour given to SetBackground
    // would not show.
    label->setAutoFillBackground(true);
    return label;
}

}  // namespace

// The settings file object is the dialog's own, moved in, while fileDialogs is held by reference
// and must outlive the dialog.
TOptionsForm::TOptionsForm(QWidget* parent, const Settings& current, IniFile settingsFile,
                           FileDialogMemory& fileDialogs)
    : QDialog(parent),
      current_(current),
      settingsFile_(std::move(settingsFile)),
      fileDialogs_(fileDialogs) {
    setObjectName(QStringLiteral("OptionsForm"));
    CreateControls();
    SetTabOrder();
    FormCreate();
}

// Creates the widgets as children of the dialog or of its group boxes, so Qt deletes them with it.
// The check mark and file name given here are placeholders that FormCreate replaces.
void TOptionsForm::CreateControls() {
    setWindowTitle(QStringLiteral("Параметры Tarvik"));
    // CustomizeWindowHint drops the default title bar set, so the buttons and menu wanted have to
    // be named one by one.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(348, 230);
    QFont dialogFont = font();
    dialogFont.setPixelSize(11);
    // The layout is in fixed pixels: a narrow face keeps two-line labels inside their room.
    dialogFont.setStretch(QFont::SemiCondensed);
    setFont(dialogFont);

    GroupBox1 = Place(new TGroupBox(QStringLiteral(" При старте... "), this), 2, 0, 264, 62);
    AutoLoadCheckBox = Place(
        new QCheckBox(QStringLiteral("...загружать заметки из файла:"), GroupBox1), 5, 16, 252, 17);
    AutoLoadCheckBox->setChecked(true);
    AutoLoadFileName =
        Place(new QLineEdit(QStringLiteral("Tarvik.txt"), GroupBox1), 5, 35, 227, 21);
    // Must come before FormCreate sets the stored name, or a very long one would be cut and its
    // cut form taken as the starting text.
    RemoveLengthLimit(AutoLoadFileName);
    ChooseAutoLoadFile = Place(new QToolButton(GroupBox1), 237, 35, 22, 22);
    ChooseAutoLoadFile->setAutoRaise(true);
    // Keeps the keyboard focus where it was when the button is clicked, and keeps the button out
    // of the Tab chain.
    ChooseAutoLoadFile->setFocusPolicy(Qt::NoFocus);
    ChooseAutoLoadFile->setIcon(FilePickerIcon());

    OKButton = Place(new QPushButton(QStringLiteral("OK"), this), 270, 6, 75, 24);
    OKButton->setIcon(OkButtonPicture());
    OKButton->setIconSize(QSize(18, 18));
    OKButton->setDefault(true);
    CancelButton = Place(new QPushButton(QStringLiteral("Отмена "), this), 270, 35, 75, 24);
    CancelButton->setIcon(CancelButtonPicture());
    CancelButton->setIconSize(QSize(18, 18));

    ColorsGroup = Place(new TGroupBox(QStringLiteral(" Цвета "), this), 2, 64, 264, 127);
    Label1 = Place(new QLabel(QStringLiteral("&Фон"), ColorsGroup), 6, 21, 23, 13);
    Label2 = Place(new QLabel(QStringLiteral("&Высокий приоритет"), ColorsGroup), 6, 41, 58, 26);
    Label3 = Place(new QLabel(QStringLiteral("&Обычный приоритет"), ColorsGroup), 6, 68, 58, 26);
    Label4 = Place(new QLabel(QStringLiteral("&Низкий приоритет"), ColorsGroup), 6, 95, 58, 26);
    for (QLabel* label : {Label2, Label3, Label4}) label->setWordWrap(true);

    const auto dropDown = [this](int top, const char* hint) {
        auto* control = Place(new TColorDropDown(ColorsGroup), 65, top, 102, 22);
        control->DefaultPrompt = QStringLiteral("По умолчанию");
        control->ChoosePrompt = QStringLiteral("Выбрать цвет...");
        control->ItemHeight = 16;
        control->setToolTip(QString::fromUtf8(hint));
        return control;
    };
    BkColor = dropDown(16, "Выберите из списка цвет фона для заметок");
    HiColor = dropDown(43, "Выберите из списка цвет заметок с высоким приоритетом");
    NormColor = dropDown(70, "Выберите из списка цвет заметок с обычным приоритетом");
    LoColor = dropDown(97, "Выберите из списка цвет заметок с низким приоритетом");
    // The buddies make the "&" letters in the captions work: Alt with the letter moves the focus
    // to the list beside it.
    Label1->setBuddy(BkColor);
    Label2->setBuddy(HiColor);
    Label3->setBuddy(NormColor);
    Label4->setBuddy(LoColor);

    GroupBox2 = Place(new TGroupBox(QStringLiteral(" Примеры "), ColorsGroup), 170, 10, 90, 112);
    // The tops line the samples up with the lists: 35 here plus the group's own top of 10 is 45,
    // beside the 22-pixel-high list at 43.
    HiExample = ExampleLabel(GroupBox2, 35);
    NormExample = ExampleLabel(GroupBox2, 62);
    LoExample = ExampleLabel(GroupBox2, 89);

    GroupBox3 = Place(new TGroupBox(QStringLiteral(" Сортировка "), this), 2, 192, 264, 37);
    AutoSortCheckBox = Place(new QCheckBox(QStringLiteral("Сортировать автоматически "), GroupBox3),
                             5, 16, 252, 17);

    connect(ChooseAutoLoadFile, &QToolButton::clicked, this,
            [this] { Guarded([this] { ChooseAutoLoadFileClick(); }); });
    connect(AutoLoadFileName, &QLineEdit::textChanged, this, &TOptionsForm::ShowResolvedPath);
    // toggled, not clicked: a state set by program must update the enabling as well.
    connect(AutoLoadCheckBox, &QCheckBox::toggled, this,
            [this] { Guarded([this] { AutoLoadCheckBoxClick(AutoLoadCheckBox); }); });
    // The handler is captured by value because the connection outlives this call; only one
    // signature is needed, as the four handlers share it.
    const auto wire = [this](TColorDropDown* control,
                             void (TOptionsForm::*handler)(TColorDropDown*)) {
        connect(control, &TColorDropDown::onChange, this, [this, handler](TColorDropDown* sender) {
            Guarded([&] { (this->*handler)(sender); });
        });
    };
    wire(BkColor, &TOptionsForm::BkColorChange);
    wire(HiColor, &TOptionsForm::HiColorChange);
    wire(NormColor, &TOptionsForm::NormColorChange);
    wire(LoColor, &TOptionsForm::LoColorChange);
    connect(OKButton, &QPushButton::clicked, this, &TOptionsForm::OKButtonClick);
    // Cancel goes straight to reject, past WriteSettings, so the file keeps its old values.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TOptionsForm::SetTabOrder() {
    QWidget* const order[] = {OKButton, CancelButton, AutoLoadCheckBox, AutoLoadFileName, BkColor,
                              HiColor,  NormColor,    LoColor,          AutoSortCheckBox};
    // Links neighbours in pairs, hence the start at 1: nine widgets take eight calls. A new
    // control belongs in the array at its place in the Tab order.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

// Draws on two sources: the start-up keys are read from the settings file, the colours and the
// sort flag come from the settings the caller passed in.
void TOptionsForm::FormCreate() {
    const IniFile& ini = settingsFile_;
    // Just the value 1 counts as on; a stored 0 or 2 leaves the box unchecked.
    AutoLoadCheckBox->setChecked(
        ini.ReadInteger(kSectionStartup, kKeyLoadFileAtStartup, kDefaultLoadFileAtStartup) == 1);
    // Called directly because toggled is sent on a change only: the box was created checked, so a
    // stored 1 would send nothing.
    AutoLoadCheckBoxClick(AutoLoadCheckBox);
    startFileName_ = ini.ReadString(kSectionStartup, kKeyLoadFileName, kDefaultLoadFileName);
    AutoLoadFileName->setText(FromFileName(startFileName_));
    // Read back from the field, so FileNameToWrite later compares like with like even if the field
    // altered the text it was given.
    startFileNameText_ = AutoLoadFileName->text();
    ShowResolvedPath(startFileNameText_);  // the layout's text may already have been the same

    const auto choosers = ColorChoosers();
    for (std::size_t i = 0; i < kColorCount; ++i) {
        const ColorSetting& color = kColorSettings[i];
        ShowStartColor(choosers[i], current_.*color.field, color.builtIn);
    }
    AutoSortCheckBox->setChecked(current_.AutoSort);
    // Paints the samples directly from the settings, without relying on the lists to report a
    // change.
    ShowExamples(current_);
}

// FormCreate and ChosenColors pair these with kColorSettings by index, so a swap here would show
// and save a colour under another one's key.
std::array<TColorDropDown*, kColorCount> TOptionsForm::ColorChoosers() const {
    return {BkColor, HiColor, NormColor, LoColor};
}

// Fills in the colour fields alone; the rest of the result holds the defaults of Settings and must
// not be taken for the dialog's choices.
Settings TOptionsForm::ChosenColors() const {
    Settings colors;
    const auto choosers = ColorChoosers();
    for (std::size_t i = 0; i < kColorCount; ++i) {
        const ColorSetting& color = kColorSettings[i];
        colors.*color.field = OrDefault(choosers[i]->ChoosedColor, color.builtIn);
    }
    return colors;
}

void TOptionsForm::ShowExamples(const Settings& colors) {
    for (QLabel* example : {HiExample, NormExample, LoExample}) {
        SetBackground(example, colors.ColorBk);
    }
    SetTextColor(HiExample, colors.ColorHi);
    SetTextColor(NormExample, colors.ColorNorm);
    SetTextColor(LoExample, colors.ColorLo);
}

// A relative name is looked up in the current folder at start, which differs between a start
// from the desktop menu and one from a terminal; the tooltip says which file that is now.
void TOptionsForm::ShowResolvedPath(const QString& name) {
    // An empty name gets no tooltip, since resolving it would name the current folder instead of a
    // file.
    AutoLoadFileName->setToolTip(name.isEmpty() ? QString() : ResolvedPathTip(name));
}

void TOptionsForm::ChooseAutoLoadFileClick() {
    QString chosen;
    // Setting the text also refreshes the tooltip through textChanged; when no file is chosen the
    // field stays as it was.
    if (ExecuteOpenFileDialog(this, fileDialogs_, chosen))
        AutoLoadFileName->setText(chosen);
}

// Disabling the field does not clear it: the name is still written on OK and is there when the box
// is checked again.
void TOptionsForm::AutoLoadCheckBoxClick(QCheckBox* sender) {
    const bool on = sender->isChecked();
    AutoLoadFileName->setEnabled(on);
    ChooseAutoLoadFile->setEnabled(on);
}

// The three samples share the notes' background, so one choice repaints them all; the other
// handlers each touch one sample's text.
void TOptionsForm::BkColorChange(TColorDropDown* sender) {
    const TColor color = OrDefault(sender->ChoosedColor, BuiltInColor(&Settings::ColorBk));
    for (QLabel* example : {HiExample, NormExample, LoExample}) SetBackground(example, color);
}

void TOptionsForm::HiColorChange(TColorDropDown* sender) {
    SetTextColor(HiExample, OrDefault(sender->ChoosedColor, BuiltInColor(&Settings::ColorHi)));
}

void TOptionsForm::NormColorChange(TColorDropDown* sender) {
    SetTextColor(NormExample, OrDefault(sender->ChoosedColor, BuiltInColor(&Settings::ColorNorm)));
}

void TOptionsForm::LoColorChange(TColorDropDown* sender) {
    SetTextColor(LoExample, OrDefault(sender->ChoosedColor, BuiltInColor(&Settings::ColorLo)));
}

void TOptionsForm::OKButtonClick() {
    // The dialog closes with OK whatever the write did: the main window then reads back what the
    // file really holds.
    Guarded([this] { WriteSettings(); });
    accept();
}

// The name read from the file goes back as the same bytes while the field still shows it, also
// when they are no text in the locale's encoding (a name written on another system); a name the
// user typed or picked is written in the locale's encoding.
std::string TOptionsForm::FileNameToWrite() const {
    const QString shown = AutoLoadFileName->text();
    // The comparison is by text, so a name edited and then typed back counts as unchanged and
    // keeps its original bytes.
    return shown == startFileNameText_ ? startFileName_ : ToFileName(shown);
}

// Writes key by key, so an exception from one write leaves the later keys unwritten.
void TOptionsForm::WriteSettings() {
    IniFile& ini = settingsFile_;
    ini.WriteInteger(kSectionStartup, kKeyLoadFileAtStartup, AutoLoadCheckBox->isChecked() ? 1 : 0);
    ini.WriteString(kSectionStartup, kKeyLoadFileName, FileNameToWrite());
    // "По умолчанию" is saved as the built-in colour's value, not as DefaultColorMark;
    // ShowStartColor recognises it again by equality.
    const Settings colors = ChosenColors();
    for (const ColorSetting& color : kColorSettings) {
        ini.WriteInteger(color.section, color.key, colors.*color.field);
    }
    ini.WriteInteger(kSectionSort, kKeyAuto, AutoSortCheckBox->isChecked() ? 1 : 0);
}

}  // namespace tarvik::ui
