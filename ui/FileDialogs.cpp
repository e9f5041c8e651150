#include "ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace tarvik::ui {

namespace {

QString Filter() {
    return QStringLiteral("Текстовые файлы (*.txt)");
}

void StartAt(QFileDialog& dialog, const QString& name, const FileDialogMemory& memory) {
    const QString folder = StartFolder(memory);
    if (!folder.isEmpty()) {
        dialog.setDirectory(folder);
    }
    // A full path also moves the dialog to the name's folder, so the name is offered only where
    // the dialog starts anyway.
    if (!name.isEmpty() && (folder.isEmpty() || QFileInfo(name).absolutePath() == folder)) {
        dialog.selectFile(name);
    }
}

// Runs `dialog` and, on OK, records the choice in `name` and the shared folder.
bool Execute(QFileDialog& dialog, QString& name, FileDialogMemory& memory, QString& chosen) {
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QStringList files = dialog.selectedFiles();
    if (!accepted || files.isEmpty()) {
        return false;
    }
    chosen = files.constFirst();
    name = chosen;
    memory.folder = QFileInfo(chosen).absolutePath();
    return true;
}

}  // namespace

QString StartFolder(const FileDialogMemory& memory) {
    const QString list = memory.listFile ? memory.listFile() : QString();
    if (!list.isEmpty()) {
        // A relative name is the current folder's, as when the document reads it.
        const QString folder = QFileInfo(list).absolutePath();
        if (QFileInfo(folder).isDir()) {
            return folder;
        }
    }
    return memory.folder;
}

void SetUpOpenDialog(QFileDialog& dialog, const FileDialogMemory& memory) {
    dialog.setObjectName(QStringLiteral("dlgOpen"));
    dialog.setWindowTitle(QStringLiteral("Открыть список"));
    dialog.setNameFilter(Filter());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setSizeGripEnabled(true);
    StartAt(dialog, memory.openName, memory);
}

void SetUpSaveDialog(QFileDialog& dialog, const FileDialogMemory& memory) {
    dialog.setObjectName(QStringLiteral("dlgSave"));
    // The fourth letter of this title is a Latin "p"; that is the program's own spelling.
    dialog.setWindowTitle(QStringLiteral("Сохpанить список"));
    dialog.setNameFilter(Filter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setSizeGripEnabled(true);
    StartAt(dialog, memory.saveName, memory);
}

bool ExecuteOpenFileDialog(QWidget* parent, FileDialogMemory& memory, QString& chosen) {
    QFileDialog dialog(parent);
    SetUpOpenDialog(dialog, memory);
    return Execute(dialog, memory.openName, memory, chosen);
}

bool ExecuteSaveFileDialog(QWidget* parent, FileDialogMemory& memory, QString& chosen) {
    QFileDialog dialog(parent);
    SetUpSaveDialog(dialog, memory);
    return Execute(dialog, memory.saveName, memory, chosen);
}

}  // namespace tarvik::ui
