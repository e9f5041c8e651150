/*
 * Reports changes to one file and its folder once they have settled. Watch replaces the watched
 * paths; a notification reaches Noticed, which records the file's identity and starts the poll
 * timer. Poll restarts the wait whenever that identity differs, and calls the handlers after it
 * has held for settle_.
 */
#include "ui/FileWatcher.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <utility>

namespace tarvik::ui {

namespace {

constexpr int kPollMs = 100;

}  // namespace

FileWatcher::FileWatcher(Handlers handlers, QObject* parent)
    : QObject(parent),
      handlers_(std::move(handlers)),
      watcher_(new QFileSystemWatcher(this)),
      poll_(new QTimer(this)) {
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &FileWatcher::Poll);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, &FileWatcher::Noticed);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &FileWatcher::Noticed);
}

void FileWatcher::Watch(const std::string& path) {
    if (!watcher_->files().isEmpty()) {
        watcher_->removePaths(watcher_->files());
    }
    if (!watcher_->directories().isEmpty()) {
        watcher_->removePaths(watcher_->directories());
    }
    path_ = path;
    poll_->stop();
    if (path_.empty()) {
        return;
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(path_));
    // The folder is watched too, so a file created or replaced under this name is noticed even
    // when the name itself is not being watched.
    watcher_->addPath(QFileInfo(name).absolutePath());
    WatchByName();
}

void FileWatcher::WatchByName() {
    const QString name = QFile::decodeName(QByteArray::fromStdString(path_));
    // QFileSystemWatcher drops a file that is removed or replaced, so Poll calls this again to
    // pick up its successor.
    if (!watcher_->files().contains(name) && QFileInfo::exists(name)) {
        watcher_->addPath(name);
    }
}

void FileWatcher::Noticed() {
    lastSeen_ = PathIdentityOf(path_);
    unchangedFor_.start();
    poll_->start();
}

void FileWatcher::Poll() {
    WatchByName();
    const PathIdentity now = PathIdentityOf(path_);
    if (!(now == lastSeen_)) {
        lastSeen_ = now;
        unchangedFor_.start();
        return;
    }
    // While a modal window is open the timer keeps running, so the report is delayed, not lost.
    if (unchangedFor_.elapsed() < settle_.count() || QApplication::activeModalWidget() != nullptr) {
        return;
    }
    // Stopped first, so a handler that runs its own event loop is not re-entered by this timer's
    // next tick.
    poll_->stop();
    // The file first: a conflict copy is merged into the list as the file has it.
    if (handlers_.fileChanged) {
        handlers_.fileChanged();
    }
    if (handlers_.folderChanged) {
        handlers_.folderChanged();
    }
}

}  // namespace tarvik::ui
