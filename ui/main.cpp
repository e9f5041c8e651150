#include <QApplication>
#include <QIcon>

#include "settings/SessionState.h"
#include "settings/Settings.h"
#include "ui/ErrorGuard.h"
#include "ui/MainCursor.h"
#include "ui/QtTranslation.h"
#include "ui/TarvikMainForm.h"
#include "ui/VersionInfo.h"

int main(int argc, char* argv[]) {
    // The pictures are compiled into a static library, which registers them only when asked.
    Q_INIT_RESOURCE(tarvik);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tarvik::ui::kProductName));
    QApplication::setApplicationVersion(QString::fromUtf8(tarvik::ui::kFileVersion));
    // Names the running window after its desktop entry: the Wayland app id, and on X11 the hint a
    // dock uses to show the entry's icon and name for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.tarvik.Tarvik"));
    tarvik::ui::InstallQtTranslation();
    // No display name of its own: on X11 Qt would append it to every window caption, and the
    // captions are fixed texts. The display name falls back to this one.
    QIcon icon;
    for (const int size : {16, 32, 48, 128}) {
        icon.addFile(QStringLiteral(":/icons/tarvik-%1.png").arg(size), QSize(size, size));
    }
    QApplication::setWindowIcon(icon);
    tarvik::ui::InstallHandPointCursor();

    // Finding the settings file reads /proc/self/exe and may make the user's settings folder.
    tarvik::ui::TfrmTarvikMain window(tarvik::SettingsFilePath());
    window.setWindowIcon(icon);
    window.KeepStateIn(tarvik::StateFilePath());
    window.show();
    return QApplication::exec();
}
