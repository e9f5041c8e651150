#include "ui/LinkOpener.h"

#include <QMessageBox>
#include <QProcess>
#include <algorithm>
#include <utility>

namespace tarvik::ui {
namespace {

// An opener younger than this may not have handed the link on yet, so closing the program waits
// for it that long. An older one is a shell waiting for the handler it started (xdg-open outside
// a desktop session waits for the browser); ending it leaves the handler running.
constexpr qint64 kHandOverMs = 2000;

// An opener that has run this long has handed the link on: outside a desktop session xdg-open
// waits for the browser it started, and the browser's own end, perhaps hours later and with
// any status, says nothing about the link.
constexpr qint64 kOpeningMs = 60000;

// Enough of a link to recognise it; a note's link may be megabytes long.
constexpr qsizetype kShownLinkLength = 160;

}  // namespace

LinkOpener::LinkOpener(FailureReport onFailure, QString program, QObject* parent)
    : QObject(parent), onFailure_(std::move(onFailure)), program_(std::move(program)) {}

LinkOpener::~LinkOpener() {
    for (Started& started : running_) {
        QProcess* const process = started.process;
        if (process == nullptr) {
            continue;
        }
        process->disconnect(this);
        const qint64 left = kHandOverMs - started.age.elapsed();
        if (left <= 0 || !process->waitForFinished(static_cast<int>(left))) {
            process->kill();
            process->waitForFinished();
        }
    }
}

void LinkOpener::Open(const QString& link, const QString& folder) {
    auto* process = new QProcess(this);
    // The opener talks to the terminal the program was started from, as a detached one would.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setWorkingDirectory(folder);
    connect(process, &QProcess::errorOccurred, this,
            [this, process, link](QProcess::ProcessError e) {
                // A crash also ends with finished(); only a start that failed ends here.
                if (e == QProcess::FailedToStart) {
                    Ended(process, link, true);
                }
            });
    connect(process, &QProcess::finished, this,
            [this, process, link](int code, QProcess::ExitStatus status) {
                Ended(process, link, status != QProcess::NormalExit || code != 0);
            });
    Started started{process, {}};
    started.age.start();
    running_.push_back(std::move(started));
    process->start(program_, {link});
}

int LinkOpener::Running() const {
    return static_cast<int>(std::count_if(running_.begin(), running_.end(),
                                          [](const Started& s) { return s.process != nullptr; }));
}

void LinkOpener::Ended(QProcess* process, const QString& link, bool failed) {
    const auto started = std::find_if(running_.begin(), running_.end(),
                                      [process](const Started& s) { return s.process == process; });
    if (started != running_.end() && started->age.elapsed() > kOpeningMs) {
        failed = false;
    }
    std::erase_if(running_, [process](const Started& s) {
        return s.process == nullptr || s.process == process;
    });
    process->disconnect(this);
    process->deleteLater();
    if (failed && onFailure_) {
        onFailure_(link);
    }
}

QString ShownLink(const QString& link) {
    if (link.size() <= kShownLinkLength) {
        return link;
    }
    qsizetype head = kShownLinkLength / 2;
    qsizetype tail = link.size() - (kShownLinkLength - head - 1);
    // Never split a character that takes two UTF-16 units.
    if (link.at(head - 1).isHighSurrogate()) {
        --head;
    }
    if (link.at(tail).isLowSurrogate()) {
        ++tail;
    }
    return link.left(head) + QChar(0x2026) + link.mid(tail);
}

void ShowLinkFailure(QWidget* parent, const QString& link) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarvik"),
                    QStringLiteral("Не удалось открыть ссылку") + u'\n' + ShownLink(link),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace tarvik::ui
