#pragma once

#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

namespace tarvik::ui {

// What the file dialogs carry from one command to the next. Each command shows a dialog of its
// own and releases it when it ends, so nothing of one showing (a completion list left open, a
// half-typed name) can reach the next; the names and the folder live on here instead.
struct FileDialogMemory {
    // The open dialog's starting name: the full path last chosen in it, by the Open command or
    // by the options dialog's file button.
    QString openName;
    // The save dialog's starting name: the full path last chosen in it.
    QString saveName;
    // The folder of the last name chosen in any of them, also in a former run; where a dialog
    // starts when the list has no file.
    QString folder;
    // The open list's file, as the document names it (relative to the current folder or full);
    // empty for an untitled list. The dialogs start in its folder.
    std::function<QString()> listFile;
};

// Where a dialog starts: the open list's folder, else the last folder chosen; empty when neither
// is known (the current folder).
QString StartFolder(const FileDialogMemory& memory);

// Builds the Open command's dialog (title, filter, options), starting at `memory`.
void SetUpOpenDialog(QFileDialog& dialog, const FileDialogMemory& memory);
// Builds the save dialog (title, filter, default extension, overwrite question).
void SetUpSaveDialog(QFileDialog& dialog, const FileDialogMemory& memory);

// Show a fresh dialog modally over `parent` and release it; on OK give the chosen file's full
// path in `chosen` and remember it.
bool ExecuteOpenFileDialog(QWidget* parent, FileDialogMemory& memory, QString& chosen);
bool ExecuteSaveFileDialog(QWidget* parent, FileDialogMemory& memory, QString& chosen);

}  // namespace tarvik::ui
