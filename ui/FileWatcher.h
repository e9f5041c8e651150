#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <functional>
#include <string>

#include "core/FileIdentity.h"

class QFileSystemWatcher;
class QTimer;

namespace tarvik::ui {

// Watches one file and its folder through inotify and reports a change once it has settled: the
// file's identity stayed the same for the settling time, and no modal dialog is open (the note
// editor, the options, a question), so that a change never lands in the middle of a command.
// A file replaced by a rename drops out of the system's watch; it is watched again by name.
class FileWatcher : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> fileChanged;    // the file itself may have changed
        std::function<void()> folderChanged;  // something in its folder changed
    };

    FileWatcher(Handlers handlers, QObject* parent);

    // Watches `path` (bytes in the locale's encoding) from now on; empty: nothing.
    void Watch(const std::string& path);
    const std::string& Path() const { return path_; }
    void SetSettleTime(std::chrono::milliseconds settle) { settle_ = settle; }

private:
    void Noticed();
    void Poll();
    void WatchByName();

    Handlers handlers_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* poll_ = nullptr;
    std::string path_;
    std::chrono::milliseconds settle_{300};
    PathIdentity lastSeen_;
    QElapsedTimer unchangedFor_;
};

}  // namespace tarvik::ui
