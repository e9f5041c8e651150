#include "ui/TarvikAddNote.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "core/Note.h"
#include "ui/ColorDropDown.h"
#include "ui/NoteWidths.h"
#include "ui/Pictures.h"
#include "ui/TextCodec.h"
#include "ui/TextField.h"

namespace tarvik::ui {

namespace {

// The layout is in pixels inside a 2-pixel inner border.
constexpr int kBorder = 2;
constexpr int kClientWidth = 313;
constexpr int kClientHeight = 104;

void Place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(kBorder + left, kBorder + top, width, height);
}

// A label keeps its laid-out box unless the desktop font needs more room; a taller label stays
// centred on the line it was laid out on.
void PlaceLabel(QLabel* label, QWidget* buddy, int top, int width, int height) {
    label->setBuddy(buddy);
    const QSize hint = label->sizeHint();
    const int tall = std::max(height, hint.height());
    Place(label, 0, top - (tall - height) / 2, std::max(width, hint.width()), tall);
}

QLineEdit* MakeEdit(QWidget* parent, int left, int top) {
    auto* edit = new QLineEdit(parent);
    RemoveLengthLimit(edit);
    edit->setValidator(new OneLineValidator(edit));
    Place(edit, left, top, 156, 21);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const QIcon& picture, const char* caption, int left,
                        int top) {
    auto* button = new QPushButton(picture, QString::fromUtf8(caption), parent);
    button->setIconSize(QSize(18, 18));
    Place(button, left, top, 75, 24);
    return button;
}

// A filled field shows its text from the start, as a text box does, rather than scrolled to
// the end where setText leaves the cursor.
void ShowFromStart(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    edit->setCursorPosition(0);
}

}  // namespace

QValidator::State OneLineValidator::validate(QString& input, int&) const {
    for (QChar& c : input) {
        if (c.category() == QChar::Other_Control) {
            c = u' ';
        }
    }
    return Acceptable;
}

TfrmAddNote::TfrmAddNote(QWidget* parent) : QDialog(parent) {
    RegisterPictures();
    setWindowTitle(QString::fromUtf8("Добавление заметки"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    move(194, 104);

    Label4 = new QLabel(QString::fromUtf8("&Приоритет:"), this);
    Label1 = new QLabel(QString::fromUtf8("&Заметка:"), this);
    Label2 = new QLabel(QString::fromUtf8("&Комментарий:"), this);
    Label3 = new QLabel(QString::fromUtf8("&URL:"), this);

    // The fields start at 77; a desktop font too wide for the captions moves the fields and the
    // buttons right, and the dialog grows by as much, rather than letting a caption run under a
    // field.
    int widestLabel = 0;
    for (const QLabel* label : {Label1, Label2, Label3, Label4}) {
        widestLabel = std::max(widestLabel, label->sizeHint().width());
    }
    const int fields = std::max(77, widestLabel + 4);
    const int buttons = fields + 161;
    setFixedSize(kClientWidth + (fields - 77) + 2 * kBorder, kClientHeight + 2 * kBorder);

    // Created in tab order so the focus chain needs no reordering afterwards.
    edNote = MakeEdit(this, fields, 29);
    edComment = MakeEdit(this, fields, 56);
    URLEdit = MakeEdit(this, fields, 83);

    PriorityChooser = new QComboBox(this);
    PriorityChooser->setEditable(false);
    PriorityChooser->addItems(
        {QString::fromUtf8("Высокий"), QString::fromUtf8("Обычный"), QString::fromUtf8("Низкий")});
    Place(PriorityChooser, fields, 2, 156, 21);
    // Its list drops below the field like the colour lists, with items 13 pixels high at the
    // layout's font.
    DropListBelowField(*PriorityChooser);
    const int itemHeight = ScaledItemHeight(13, PriorityChooser->font());
    for (int i = 0; i < PriorityChooser->count(); ++i) {
        PriorityChooser->setItemData(i, QSize(0, itemHeight), Qt::SizeHintRole);
    }

    BitBtn1 = MakeButton(this, OkButtonPicture(), "&ОК", buttons, 2);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    BitBtn2 = MakeButton(this, CancelButtonPicture(), "О&тмена", buttons, 28);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(edNote, edComment);
    setTabOrder(edComment, URLEdit);
    setTabOrder(URLEdit, PriorityChooser);
    setTabOrder(PriorityChooser, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    PlaceLabel(Label4, PriorityChooser, 6, 57, 13);
    PlaceLabel(Label1, edNote, 34, 47, 13);
    PlaceLabel(Label2, edComment, 60, 73, 13);
    PlaceLabel(Label3, URLEdit, 87, 25, 13);

    // The note text comes first although the priority stands above it.
    edNote->setFocus();
    FormCreate();
}

void TfrmAddNote::accept() {
    const std::pair<QLineEdit*, const char*> fields[] = {
        {edNote, "Заметка"}, {edComment, "Комментарий"}, {URLEdit, "URL"}};
    for (const auto& [edit, name] : fields) {
        if (edit->text().contains(QStringLiteral("[||]"))) {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Tarvik"),
                            QString::fromUtf8(kDelimiterInFieldText).arg(QString::fromUtf8(name)),
                            QMessageBox::Ok, this);
            box.exec();
            edit->setFocus();
            return;
        }
    }
    QDialog::accept();
}

void TfrmAddNote::FormCreate() {
    PriorityChooser->setCurrentIndex(npNormal);
}

QtNoteEditor::QtNoteEditor(QWidget* parent)
    : dialog_(std::make_unique<TfrmAddNote>(parent)),
      note_{dialog_->edNote, {}, {}, false},
      comment_{dialog_->edComment, {}, {}, false},
      url_{dialog_->URLEdit, {}, {}, false} {}

void QtNoteEditor::Fill(Field& field, const std::string& text) const {
    field.given = text;
    field.held = text.size() > kFieldLimit;
    field.edit->setReadOnly(field.held);
    const std::size_t shown =
        field.held ? CharBoundary(text, NoteWidths::kLayoutLimit, encoding_) : text.size();
    ShowFromStart(field.edit, FromNoteBytes(std::string_view(text).substr(0, shown), encoding_));
    // As the field took it: a line break given shows as a space.
    field.shown = field.edit->text();
}

bool QtNoteEditor::Edited(const Field& field) {
    return !field.held && field.edit->text() != field.shown;
}

std::string QtNoteEditor::Read(const Field& field) const {
    return Edited(field) ? ToNoteBytes(field.edit->text(), encoding_) : field.given;
}

void QtNoteEditor::SetEncoding(TextEncoding encoding) {
    if (encoding != encoding_) {
        const auto convert =
            encoding == TextEncoding::Utf8 ? &Windows1251ToUtf8 : &Utf8ToWindows1251;
        for (Field* field : {&note_, &comment_, &url_}) {
            field->given = convert(field->given);
        }
    }
    encoding_ = encoding;
}

bool QtNoteEditor::FitsEncoding(TextEncoding encoding) const {
    if (encoding == TextEncoding::Utf8) {
        return true;
    }
    for (const Field* field : {&note_, &comment_, &url_}) {
        if (Edited(*field) && !FitsWindows1251(field->edit->text())) {
            return false;
        }
    }
    return true;
}

QtNoteEditor::~QtNoteEditor() = default;

void QtNoteEditor::SetCaption(const std::string& caption) {
    dialog_->setWindowTitle(FromProgramText(caption));
}

std::string QtNoteEditor::NoteText() const {
    return Read(note_);
}

void QtNoteEditor::SetNoteText(const std::string& text) {
    Fill(note_, text);
}

std::string QtNoteEditor::CommentText() const {
    return Read(comment_);
}

void QtNoteEditor::SetCommentText(const std::string& text) {
    Fill(comment_, text);
}

std::string QtNoteEditor::UrlText() const {
    return Read(url_);
}

void QtNoteEditor::SetUrlText(const std::string& text) {
    Fill(url_, text);
}

int QtNoteEditor::PriorityIndex() const {
    return dialog_->PriorityChooser->currentIndex();
}

void QtNoteEditor::SetPriorityIndex(int index) {
    const bool isRow = index >= 0 && index < dialog_->PriorityChooser->count();
    dialog_->PriorityChooser->setCurrentIndex(isRow ? index : -1);
}

bool QtNoteEditor::ShowModal() {
    return dialog_->exec() == QDialog::Accepted;
}

std::unique_ptr<INoteEditor> QtNoteEditorFactory::CreateNoteEditor() {
    return std::make_unique<QtNoteEditor>(parent_);
}

}  // namespace tarvik::ui
