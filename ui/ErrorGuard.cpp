#include "ui/ErrorGuard.h"

#include <QMessageBox>
#include <stdexcept>

#include "core/NotesFile.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {

QString ErrorReportText(const std::exception& error) {
    // The conversion error carries a field of the notes file, which is Windows-1251; its fixed
    // words are ASCII, so the whole text decodes the same way.
    const bool fromNotesFile = dynamic_cast<const ConversionError*>(&error) != nullptr;
    QString text = fromNotesFile ? FromNoteBytes(error.what()) : QString::fromUtf8(error.what());
    if (!text.isEmpty() && text.back().unicode() > u'.') {
        text += u'.';
    }
    return text;
}

void ReportError(const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarvik"), ErrorReportText(error),
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void Guarded(const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const std::exception& error) {
            ReportError(error);
        } catch (...) {
            ReportError(std::runtime_error("Unknown error"));
        }
    } catch (...) {
        // The report itself failed (out of memory, most likely); there is nobody left to tell.
    }
}

}  // namespace tarvik::ui
