#include "ui/ErrorGuard.h"

#include <QMessageBox>
#include <stdexcept>
#include <string_view>

#include "core/NotesFile.h"
#include "ui/TextCodec.h"

namespace tarvik::ui {
namespace {

// The conversion error quotes a field of the notes file, in the file's encoding, which the field
// itself tells best here: read as UTF-8 when it is UTF-8. Its fixed words are ASCII, so the whole
// text decodes the same way. A long field is quoted by its first characters only: a box of
// megabytes would take long to show and help nobody.
QString ConversionErrorText(const ConversionError& error) {
    constexpr std::size_t kQuoted = 200;
    const std::string_view text = error.what();
    const std::size_t field = error.Field().size();
    const TextEncoding encoding = DetectEncoding(error.Field());
    if (field <= kQuoted || text.size() < field + 1) {
        return FromNoteBytes(text, encoding);
    }
    const std::size_t quoted = CharBoundary(text, 1 + kQuoted, encoding);
    return FromNoteBytes(text.substr(0, quoted), encoding) + QChar(0x2026) +
           FromNoteBytes(text.substr(1 + field), encoding);
}

}  // namespace

QString ErrorReportText(const std::exception& error) {
    const auto* conversion = dynamic_cast<const ConversionError*>(&error);
    QString text =
        conversion != nullptr ? ConversionErrorText(*conversion) : QString::fromUtf8(error.what());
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
