#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QProcess;
class QWidget;

namespace tarvik::ui {

// Hands links to the desktop's opener (xdg-open) without waiting for it, and hears how it ends:
// an opener that is missing, cannot be started, crashes or exits with a failure status while
// still opening (its first minute) is reported to `onFailure` with the link, once the event loop
// delivers its end.
class LinkOpener : public QObject {
    Q_OBJECT
public:
    using FailureReport = std::function<void(const QString& link)>;

    explicit LinkOpener(FailureReport onFailure, QString program = QStringLiteral("xdg-open"),
                        QObject* parent = nullptr);
    ~LinkOpener() override;

    // The link goes as one argument, no shell between, run in `folder`.
    void Open(const QString& link, const QString& folder);
    // Openers started and not yet ended.
    int Running() const;

private:
    struct Started {
        QPointer<QProcess> process;
        QElapsedTimer age;
    };
    void Ended(QProcess* process, const QString& link, bool failed);

    FailureReport onFailure_;
    QString program_;
    std::vector<Started> running_;
};

// The link as an error box shows it: plain text, its middle left out when it is long.
QString ShownLink(const QString& link);

// "Не удалось открыть ссылку" and the link, in an error box over `parent`.
void ShowLinkFailure(QWidget* parent, const QString& link);

}  // namespace tarvik::ui
