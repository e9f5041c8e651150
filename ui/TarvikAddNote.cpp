#include "ui/TarvikAddNote.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/Note.h"
#include "ui/TextCodec.h"

// The pictures live in the ui library's resource object; a static library drops that object
// unless something refers to it, so every window that shows a picture registers it first.
static void RegisterPictures() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(tarvik);
        return true;
    }();
    (void)registered;
}

namespace tarvik::ui {

namespace {

// The layout is in pixels inside a 2-pixel inner border.
constexpr int kBorder = 2;
constexpr int kClientWidth = 313;
constexpr int kClientHeight = 104;

void Place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(kBorder + left, kBorder + top, width, height);
}

// A label keeps its laid-out width unless the desktop font needs more room for the caption.
QLabel* MakeLabel(QWidget* parent, const char* caption, QWidget* buddy, int left, int top,
                  int width, int height) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setBuddy(buddy);
    Place(label, left, top, std::max(width, label->sizeHint().width()), height);
    return label;
}

QLineEdit* MakeEdit(QWidget* parent, int left, int top) {
    auto* edit = new QLineEdit(parent);
    Place(edit, left, top, 156, 21);
    return edit;
}

}  // namespace

TfrmAddNote::TfrmAddNote(QWidget* parent) : QDialog(parent) {
    RegisterPictures();
    setWindowTitle(QString::fromUtf8("Добавление заметки"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth + 2 * kBorder, kClientHeight + 2 * kBorder);
    move(194, 104);

    // Created in tab order so the focus chain needs no reordering afterwards.
    edNote = MakeEdit(this, 77, 29);
    edComment = MakeEdit(this, 77, 56);
    URLEdit = MakeEdit(this, 77, 83);

    PriorityChooser = new QComboBox(this);
    PriorityChooser->setEditable(false);
    PriorityChooser->addItems(
        {QString::fromUtf8("Высокий"), QString::fromUtf8("Обычный"), QString::fromUtf8("Низкий")});
    Place(PriorityChooser, 77, 2, 156, 21);

    BitBtn1 =
        new QPushButton(QIcon(QStringLiteral(":/buttons/ok.png")), QString::fromUtf8("&ОК"), this);
    BitBtn1->setIconSize(QSize(18, 18));
    BitBtn1->setDefault(true);
    Place(BitBtn1, 238, 2, 75, 24);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    BitBtn2 = new QPushButton(QIcon(QStringLiteral(":/buttons/cancel.png")),
                              QString::fromUtf8("О&тмена"), this);
    BitBtn2->setIconSize(QSize(18, 18));
    Place(BitBtn2, 238, 28, 75, 24);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(edNote, edComment);
    setTabOrder(edComment, URLEdit);
    setTabOrder(URLEdit, PriorityChooser);
    setTabOrder(PriorityChooser, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    Label4 = MakeLabel(this, "&Приоритет:", PriorityChooser, 0, 6, 57, 13);
    Label1 = MakeLabel(this, "&Заметка:", edNote, 0, 34, 47, 13);
    Label2 = MakeLabel(this, "&Комментарий:", edComment, 0, 60, 73, 13);
    Label3 = MakeLabel(this, "&URL:", URLEdit, 0, 87, 25, 13);

    // The note text comes first although the priority stands above it.
    edNote->setFocus();
    FormCreate();
}

void TfrmAddNote::FormCreate() {
    PriorityChooser->setCurrentIndex(npNormal);
}

QtNoteEditor::QtNoteEditor(QWidget* parent) : dialog_(std::make_unique<TfrmAddNote>(parent)) {}

QtNoteEditor::~QtNoteEditor() = default;

void QtNoteEditor::SetCaption(const std::string& caption) {
    dialog_->setWindowTitle(FromProgramText(caption));
}

std::string QtNoteEditor::NoteText() const {
    return ToNoteBytes(dialog_->edNote->text());
}

void QtNoteEditor::SetNoteText(const std::string& text) {
    dialog_->edNote->setText(FromNoteBytes(text));
}

std::string QtNoteEditor::CommentText() const {
    return ToNoteBytes(dialog_->edComment->text());
}

void QtNoteEditor::SetCommentText(const std::string& text) {
    dialog_->edComment->setText(FromNoteBytes(text));
}

std::string QtNoteEditor::UrlText() const {
    return ToNoteBytes(dialog_->URLEdit->text());
}

void QtNoteEditor::SetUrlText(const std::string& text) {
    dialog_->URLEdit->setText(FromNoteBytes(text));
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
