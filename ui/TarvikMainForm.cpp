#include "ui/TarvikMainForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "ui/ColorMap.h"
#include "ui/ErrorGuard.h"
#include "ui/Pictures.h"
#include "ui/RowColors.h"
#include "ui/TarvikAboutForm.h"
#include "ui/TarvikOptionsForm.h"
#include "ui/TextCodec.h"
#include "ui/WindowPlace.h"

namespace tarvik::ui {
namespace {

// The layout was drawn for a frame 8 pixels wide and 27 high in all, so the smallest window of
// 421 x 280 leaves exactly the first client area; the window manager adds its own frame.
constexpr QSize kClientSize(413, 253);
constexpr int kStatusHeight = 19;
constexpr int kButtonSize = 23;
// How long the third status field tells of changes taken in from the file.
constexpr int kFileMergedShownMs = 5000;

// Qt takes "[*]" in a title for the place of its modified mark and drops it; doubled, it shows
// as itself. A caption names files, which may hold it.
QString LiteralTitle(QString title) {
    return title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString TitleText(const std::string& caption) {
    // A title bar shows one line.
    return LiteralTitle(
        FromProgramText(caption).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
}

// A status line shows one line's worth from the start of a text; more than this many characters
// fit on no screen, and laying out a huge text would stall the window.
constexpr std::size_t kStatusTextLimit = 2048;

QString StatusText(std::string_view noteText, TextEncoding encoding) {
    return FromNoteBytes(noteText.substr(0, CharBoundary(noteText, kStatusTextLimit, encoding)),
                         encoding);
}

// A disabled glyph: its grey (the mean of its channels, so it lies no farther from the bar than
// the colour did) at 40 % of its opacity. Any glyph, ours or a desktop theme's, light or dark,
// then stands out from the bar well under half as much as when enabled; the style's own greying
// keeps a light theme glyph as bright as ever on a dark bar.
QPixmap Greyed(const QPixmap& normal) {
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel) * 2 / 5);
        }
    }
    QPixmap greyed = QPixmap::fromImage(image);
    greyed.setDevicePixelRatio(normal.devicePixelRatio());
    return greyed;
}

// The desktop theme's icon for the command when it has one, else ours; with its greyed form.
QIcon Glyph(const char* themeName, int image) {
    const QIcon source = QIcon::fromTheme(QString::fromLatin1(themeName),
                                          QIcon(QStringLiteral(":/glyphs/%1.png").arg(image)));
    QIcon glyph;
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap normal = source.pixmap(QSize(16, 16), ratio);
        glyph.addPixmap(normal, QIcon::Normal);
        glyph.addPixmap(Greyed(normal), QIcon::Disabled);
    }
    return glyph;
}

}  // namespace

TfrmTarvikMain::TfrmTarvikMain(std::string settingsPath, QWidget* parent)
    : QMainWindow(parent), settingsPath_(std::move(settingsPath)), settingsFile_(settingsPath_) {
    RegisterPictures();
    SetCaption(kAppCaption);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tarvik-16.png")));
    client_ = new QWidget(this);
    auto* layout = new QVBoxLayout(client_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client_);

    CreateActions();
    CreateToolBar();
    CreatePopup();
    CreateStatusBars();
    links_ = new LinkOpener([this](const QString& link) { ShowLinkFailure(this, link); },
                            QStringLiteral("xdg-open"), this);
    fileDialogs_.listFile = [this] {
        return doc_ ? FromFileName(doc_->CurrentFileName()) : QString();
    };

    resize(kClientSize);
    setMinimumSize(kClientSize);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.center() - QPoint(kClientSize.width() / 2, kClientSize.height() / 2));
    }

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (doc_) {
            Guarded([this] { doc_->Timer1Timer(); });
            // The file to follow is whichever the document has now: opened, saved under a name.
            if (watcher_->Path() != doc_->CurrentFileName()) {
                watcher_->Watch(doc_->CurrentFileName());
            }
        }
    });
    watcher_ = new FileWatcher({[this] {
                                    if (doc_) {
                                        Guarded([this] { doc_->FileChangedOnDisk(); });
                                    }
                                },
                                [this] {
                                    if (doc_) {
                                        Guarded([this] { doc_->FolderChangedOnDisk(); });
                                    }
                                }},
                               this);
    Timer1->start();

    // An error here is reported and the rest of the steps skipped; the window opens all the same.
    Guarded([this] { FormCreate(); });
}

void TfrmTarvikMain::KeepStateIn(std::string statePath) {
    statePath_ = std::move(statePath);
    const SessionState state = ReadSessionState(statePath_);
    RestoreWindow(*this, state);
    const QString folder = FromFileName(state.folder);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        fileDialogs_.folder = folder;
    }
}

TfrmTarvikMain::~TfrmTarvikMain() {
    FormDestroy();
}

void TfrmTarvikMain::CreateActions() {
    struct Row {
        QAction* TfrmTarvikMain::*member;
        const char* name;
        const char* caption;
        const char* hint;
        int image;
        const char* theme;
        QKeySequence shortcut;
        std::function<void()> handler;
    };
    const Row rows[] = {
        {&TfrmTarvikMain::acNew, "acNew", "acNew", "Новый список", 0, "document-new",
         QKeySequence(Qt::CTRL | Qt::Key_N), [this] { Run(&Document::btnNewClick); }},
        {&TfrmTarvikMain::acOptions, "acOptions", "acOptions", "Настройки...", 11,
         "preferences-system", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O),
         [this] { acOptionsExecute(); }},
        {&TfrmTarvikMain::acAbout, "acAbout", "acAbout", "О программе...", 12, "help-about",
         QKeySequence(Qt::CTRL | Qt::Key_F1), [this] { acAboutExecute(); }},
        {&TfrmTarvikMain::acOpen, "acOpen", "acOpen", "Открыть список", 1, "document-open",
         QKeySequence(Qt::CTRL | Qt::Key_O), [this] { Run(&Document::btnOpenClick); }},
        {&TfrmTarvikMain::acSave, "acSave", "acSave", "Сохранить список", 2, "document-save",
         QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Run(&Document::btnSaveClick); }},
        {&TfrmTarvikMain::acCopy, "acCopy", "Скопировать", "Скопировать в буфер", 3, "edit-copy",
         QKeySequence(Qt::CTRL | Qt::Key_C), [this] { Run(&Document::btnCopyClick); }},
        {&TfrmTarvikMain::acAdd, "acAdd", "acAdd", "Добавить заметку", 4, "list-add",
         QKeySequence(Qt::Key_Insert), [this] { Run(&Document::btnAddClick); }},
        {&TfrmTarvikMain::acDelete, "acDelete", "Удалить", "Удалить заметку", 5, "list-remove",
         QKeySequence(Qt::Key_Delete), [this] { Run(&Document::btnDeleteClick); }},
        {&TfrmTarvikMain::acEdit, "acEdit", "Редактировать...", "Редактировать заметку", 6,
         "document-edit", QKeySequence(Qt::CTRL | Qt::Key_E),
         [this] { Run(&Document::btnEditClick); }},
        {&TfrmTarvikMain::acUpp, "acUpp", "В начало", "В начало списка", 7, "go-top",
         QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { Run(&Document::btnUppClick); }},
        {&TfrmTarvikMain::acUp, "acUp", "Выше", "Выше", 8, "go-up",
         QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { Run(&Document::btnUpClick); }},
        {&TfrmTarvikMain::acDown, "acDown", "Ниже", "Ниже", 9, "go-down",
         QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { Run(&Document::btnDownClick); }},
        {&TfrmTarvikMain::acDownn, "acDownn", "В конец", "В конец списка", 10, "go-bottom",
         QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { Run(&Document::btnDownnClick); }},
        {&TfrmTarvikMain::acExit, "acExit", "acExit", "Выход", 13, "application-exit",
         QKeySequence(Qt::CTRL | Qt::Key_X), [this] { btnExitClick(); }},
        {&TfrmTarvikMain::acSort, "acSort", "acSort", "Сортировать", 14, "view-sort-ascending",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), [this] { Run(&Document::acSortExecute); }},
        {&TfrmTarvikMain::acJump, "acJump", "acJump", "Перейти по ссылке", 15, "go-jump",
         QKeySequence(Qt::CTRL | Qt::Key_J), [this] { Run(&Document::acJumpExecute); }},
    };
    std::size_t stored = 0;
    for (const Row& row : rows) {
        auto* act = new QAction(Glyph(row.theme, row.image), QString::fromUtf8(row.caption), this);
        act->setObjectName(QString::fromLatin1(row.name));
        act->setToolTip(QString::fromUtf8(row.hint));
        act->setStatusTip(QString::fromUtf8(row.hint));
        act->setShortcut(row.shortcut);
        act->setShortcutContext(Qt::WindowShortcut);
        connect(act, &QAction::triggered, this, [handler = row.handler] { Guarded(handler); });
        addAction(act);
        this->*row.member = act;
        aclMain[stored++] = act;
    }
}

void TfrmTarvikMain::CreateToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setContentsMargins(1, 1, 1, 1);
    ToolBar1->layout()->setSpacing(0);
    ToolBar1->layout()->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    // nullptr stands for a separator.
    QAction* const items[] = {acNew,   acOpen,  acSave,   acSort,    nullptr, acCopy,  acJump,
                              nullptr, acAdd,   acDelete, acEdit,    nullptr, acUpp,   acUp,
                              acDown,  acDownn, nullptr,  acOptions, acAbout, nullptr, acExit};
    for (QAction* item : items) {
        if (item == nullptr) {
            ToolBar1->addSeparator();
            continue;
        }
        ToolBar1->addAction(item);
        if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(item))) {
            button->setFixedSize(kButtonSize, kButtonSize);
            button->setAutoRaise(true);
            button->setFocusPolicy(Qt::NoFocus);
        }
    }
    addToolBar(Qt::TopToolBarArea, ToolBar1);
}

void TfrmTarvikMain::CreatePopup() {
    mainPopup = new QMenu(this);
    mainPopup->setObjectName(QStringLiteral("mainPopup"));
    struct Item {
        QAction* act;
        const char* name;
        const char* shortcutText;
    };
    const Item items[] = {{acCopy, "acCopy1", "Ctrl+C"},    {acEdit, "acEdit1", "Ctrl+E"},
                          {acDelete, "acDelete1", "Del"},   {nullptr, "N2", nullptr},
                          {acUpp, "acUpp1", "Ctrl+PgUp"},   {acUp, "acUp1", "Ctrl+Up"},
                          {acDown, "acDown1", "Ctrl+Down"}, {acDownn, "acDownn1", "Ctrl+PgDn"}};
    for (const Item& item : items) {
        if (item.act == nullptr) {
            mainPopup->addSeparator()->setObjectName(QString::fromLatin1(item.name));
            continue;
        }
        // The item spells its key its own way, so it is an entry of its own that mirrors the
        // action rather than the action itself.
        QAction* const act = item.act;
        auto* entry = new QAction(
            act->icon(), act->text() + u'\t' + QString::fromLatin1(item.shortcutText), mainPopup);
        entry->setObjectName(QString::fromLatin1(item.name));
        entry->setEnabled(act->isEnabled());
        connect(act, &QAction::enabledChanged, entry, &QAction::setEnabled);
        connect(entry, &QAction::triggered, act, &QAction::trigger);
        mainPopup->addAction(entry);

        // Qt hands the key of a disabled action on to the focused widget; the list's menu
        // swallows it instead, so a blocked move or delete never turns into list navigation.
        auto* swallow = new QShortcut(act->shortcut(), this);
        swallow->setContext(Qt::WindowShortcut);
        swallow->setEnabled(!act->isEnabled());
        connect(act, &QAction::enabledChanged, swallow,
                [swallow](bool enabled) { swallow->setEnabled(!enabled); });
    }
}

void TfrmTarvikMain::CreateStatusBars() {
    const auto makeStrip = [this](QStatusBar*& strip, QLabel*& panel, const char* name, bool grip) {
        strip = new QStatusBar(client_);
        strip->setObjectName(QString::fromLatin1(name));
        strip->setSizeGripEnabled(grip);
        strip->setFixedHeight(kStatusHeight);
        panel = new QLabel(strip);
        panel->setTextFormat(Qt::PlainText);
        panel->setMinimumWidth(0);
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        strip->addWidget(panel, 1);
        client_->layout()->addWidget(strip);
    };
    makeStrip(CommentSTB, commentPanel_, "CommentSTB", false);
    makeStrip(UrlSTB, urlPanel_, "UrlSTB", true);
    // Beside the link line, which the tick owns, so that neither hides the other.
    MergedPanel = new QLabel(UrlSTB);
    MergedPanel->setObjectName(QStringLiteral("MergedPanel"));
    MergedPanel->setTextFormat(Qt::PlainText);
    MergedPanel->setText(QString::fromUtf8(kFileMergedText));
    UrlSTB->addPermanentWidget(MergedPanel);
    MergedPanel->hide();
    mergedShown_ = new QTimer(this);
    mergedShown_->setSingleShot(true);
    mergedShown_->setInterval(kFileMergedShownMs);
    connect(mergedShown_, &QTimer::timeout, MergedPanel, &QWidget::hide);
}

void TfrmTarvikMain::ShowFileMerged() {
    MergedPanel->show();
    mergedShown_->start();
}

bool TfrmTarvikMain::MoveToTrash(const std::string& path) {
    // Without the data folder (a fresh account, a bare session) Qt finds no home trash and
    // takes the current folder for one, making "files" and "info" there: with the list's
    // folder synced, the copy would travel on. The trash's own folder is made first.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data + QStringLiteral("/Trash"))) {
        return false;
    }
    return QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path)));
}

void TfrmTarvikMain::FormCreate() {
    LoadSettings(settings_, settingsFile_);

    NotesBox = new TDropListBox(client_);
    NotesBox->setObjectName(QStringLiteral("NotesBox"));
    static_cast<QVBoxLayout*>(client_->layout())->insertWidget(0, NotesBox, 1);
    NotesBox->setAutoFillBackground(true);
    setTabOrder(NotesBox, NotesBox);
    NotesBox->popupMenu = mainPopup;
    NotesBox->onMousePress = [this](Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                    QPoint pos) {
        Guarded([&] { NotesClicked(button, shift, pos); });
    };
    NotesBox->Delegate().settings = &settings_;
    NotesBox->onDropFile = [this](const std::string& path) {
        Guarded([&] {
            if (doc_) {
                doc_->OpenDroppedFile(path);
            }
        });
    };
    NotesBox->SetRowHeight(
        QFontMetrics(NotesBox->font()).size(Qt::TextSingleLine, QStringLiteral("bp")).height());
    ApplyListColors();
    NotesBox->setFocus();
    // Keys reach the list only when no shortcut took them, so the history keys come after the
    // actions' own.
    NotesBox->installEventFilter(this);

    notes_ = std::make_unique<NoteList>();
    NotesBox->ShowNotes(notes_.get());
    editors_ = std::make_unique<QtNoteEditorFactory>(this);
    doc_ = std::make_unique<Document>(DocumentContext{*notes_, *NotesBox, *this, *editors_, *this,
                                                      *this, settings_,
                                                      [this] { return settingsFile_; }, this});

    doc_->RereadAutoSort();
    doc_->StartupLoad();
    ResizeNotes();
}

void TfrmTarvikMain::FormDestroy() {
    if (Timer1 != nullptr) {
        Timer1->stop();
    }
    doc_.reset();
    if (notes_) {
        notes_->SetView(nullptr);
    }
    if (NotesBox != nullptr) {
        NotesBox->ShowNotes(nullptr);
    }
    delete NotesBox;
    NotesBox = nullptr;
    if (notes_) {
        notes_->Clear();
        notes_.reset();
    }
}

void TfrmTarvikMain::Run(void (Document::*command)()) {
    if (doc_) {
        (doc_.get()->*command)();
    }
}

void TfrmTarvikMain::btnExitClick() {
    close();
}

void TfrmTarvikMain::PlaceDialog(QWidget& dialog) const {
    dialog.move(frameGeometry().topLeft() + QPoint(50, 50));
}

void TfrmTarvikMain::acAboutExecute() {
    TfrmAbout about(this, [this](const QString& link) { links_->Open(link, QDir::currentPath()); });
    PlaceDialog(about);
    about.exec();
}

// The rows draw their own text colours; the list's background is the settings' one.
void TfrmTarvikMain::ApplyListColors() {
    QPalette listPalette = NotesBox->palette();
    listPalette.setColor(QPalette::Base, ToQColor(settings_.ColorBk, palette()));
    NotesBox->setPalette(listPalette);
}

void TfrmTarvikMain::acOptionsExecute() {
    const auto repaintList = [this] {
        if (NotesBox != nullptr) {
            NotesBox->viewport()->update();
        }
    };
    TOptionsForm options(this, settings_, settingsFile_, fileDialogs_);
    PlaceDialog(options);
    if (options.exec() == QDialog::Accepted) {
        try {
            if (doc_) {
                doc_->ReloadSettings();
            } else {
                LoadSettings(settings_, settingsFile_);
            }
            if (NotesBox != nullptr) {
                ApplyListColors();
            }
        } catch (...) {
            repaintList();
            throw;
        }
    }
    repaintList();
}

void TfrmTarvikMain::ResizeNotes() {
    if (NotesBox != nullptr) {
        NotesBox->ResizeNotes();
    }
}

void TfrmTarvikMain::NotesClicked(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
    const int row = NotesBox->RowAt(pos);
    if (row < 0) {
        NotesBox->ClearSelection();
    } else if (button == Qt::RightButton) {
        NotesBox->SelectRow(row);
    }
}

std::string TfrmTarvikMain::Caption() const {
    return caption_;
}

void TfrmTarvikMain::SetCaption(const std::string& caption) {
    caption_ = caption;
    setWindowTitle(LiteralTitle(FromProgramText(caption)));
}

void TfrmTarvikMain::SetCommentStatus(const std::string& noteText) {
    commentStatus_ = noteText;
    commentPanel_->setText(StatusText(noteText, noteEncoding_));
}

void TfrmTarvikMain::SetUrlStatus(const std::string& noteText) {
    urlStatus_ = noteText;
    urlPanel_->setText(StatusText(noteText, noteEncoding_));
}

QAction* TfrmTarvikMain::Action(ActionId id) const {
    switch (id) {
        case ActionId::Copy:
            return acCopy;
        case ActionId::Delete:
            return acDelete;
        case ActionId::Edit:
            return acEdit;
        case ActionId::Upp:
            return acUpp;
        case ActionId::Up:
            return acUp;
        case ActionId::Down:
            return acDown;
        case ActionId::Downn:
            return acDownn;
        case ActionId::Sort:
            return acSort;
        case ActionId::Jump:
            return acJump;
    }
    return nullptr;
}

bool TfrmTarvikMain::ActionEnabled(ActionId id) const {
    return Action(id)->isEnabled();
}

void TfrmTarvikMain::SetActionEnabled(ActionId id, bool enabled) {
    QAction* const act = Action(id);
    if (act->isEnabled() != enabled) {
        act->setEnabled(enabled);
    }
}

bool TfrmTarvikMain::ExecuteOpenDialog(std::string& fileName) {
    QString chosen;
    if (!ExecuteOpenFileDialog(this, fileDialogs_, chosen)) {
        return false;
    }
    fileName = ToFileName(chosen);
    return true;
}

bool TfrmTarvikMain::ExecuteSaveDialog(std::string& fileName) {
    QString chosen;
    if (!ExecuteSaveFileDialog(this, fileDialogs_, chosen)) {
        return false;
    }
    fileName = ToFileName(chosen);
    return true;
}

SaveAnswer TfrmTarvikMain::AskSaveQuestion(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Warning, TitleText(caption), FromProgramText(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    box.setWindowModality(Qt::ApplicationModal);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return SaveAnswer::Yes;
        case QMessageBox::No:
            return SaveAnswer::No;
        default:
            return SaveAnswer::Cancel;
    }
}

bool TfrmTarvikMain::AskReplaceChangedFile(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Warning, TitleText(caption), FromProgramText(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    // The answers are the program's own words, whatever translation Qt has loaded.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

bool TfrmTarvikMain::AskUseUtf8(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Question, TitleText(caption), FromProgramText(text),
                    QMessageBox::Yes | QMessageBox::No, this);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.setWindowModality(Qt::ApplicationModal);
    return box.exec() == QMessageBox::Yes;
}

// The rows, the widths, type-ahead and the status lines read the notes' bytes from now on in
// this encoding; the status lines show the same bytes anew.
void TfrmTarvikMain::SetNoteEncoding(TextEncoding encoding) {
    noteEncoding_ = encoding;
    if (NotesBox != nullptr) {
        NotesBox->SetEncoding(encoding);
    }
    commentPanel_->setText(StatusText(commentStatus_, noteEncoding_));
    urlPanel_->setText(StatusText(urlStatus_, noteEncoding_));
}

void TfrmTarvikMain::ExecuteSaveAction() {
    acSave->trigger();
}

void TfrmTarvikMain::ShowFileError(const std::string& text, const std::string& caption) {
    QMessageBox box(QMessageBox::Critical, TitleText(caption), FromProgramText(text),
                    QMessageBox::Ok, this);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void TfrmTarvikMain::SetText(const std::string& noteText) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        throw std::runtime_error("Cannot open clipboard");
    }
    clipboard->setText(FromNoteBytes(noteText, noteEncoding_));
}

void TfrmTarvikMain::OpenLink(const std::string& noteText) {
    // The desktop's opener gets the text as the note holds it: one argument, no shell, started
    // from the program's current folder so a relative name opens beside the notes.
    links_->Open(FromNoteBytes(noteText, noteEncoding_), QDir::currentPath());
}

bool TfrmTarvikMain::HistoryKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const bool undo = mods == Qt::ControlModifier && key.key() == Qt::Key_Z;
    const bool redo =
        (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key.key() == Qt::Key_Z) ||
        (mods == Qt::ControlModifier && key.key() == Qt::Key_Y);
    if (!undo && !redo) {
        return false;
    }
    if (doc_) {
        Guarded([&] {
            if (undo) {
                doc_->Undo();
            } else {
                doc_->Redo();
            }
        });
    }
    return true;
}

bool TfrmTarvikMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == NotesBox && event->type() == QEvent::KeyPress &&
        HistoryKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmTarvikMain::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    Guarded([&] { canClose = !doc_ || doc_->FormCloseQuery(); });
    if (canClose) {
        if (!statePath_.empty()) {
            SessionState state;
            RecordWindow(*this, state);
            state.folder = ToFileName(fileDialogs_.folder);
            // Nobody needs to hear that the state could not be kept.
            WriteSessionState(statePath_, state);
        }
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmTarvikMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Guarded([this] { ResizeNotes(); });
}

}  // namespace tarvik::ui
