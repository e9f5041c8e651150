#include <QApplication>
#include <QIcon>

#include "ui/ErrorGuard.h"
#include "ui/MainCursor.h"
#include "ui/TarvikMainForm.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvik"));
    // No display name of its own: on X11 Qt would append it to every window caption, and the
    // captions are fixed texts. The display name falls back to this one.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/tarvik-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/tarvik-32.png"), QSize(32, 32));
    QApplication::setWindowIcon(icon);
    tarvik::ui::InstallHandPointCursor();

    tarvik::ui::TfrmTarvikMain window;
    window.setWindowIcon(icon);
    window.show();
    return QApplication::exec();
}
