#include "ui/Pictures.h"

#include <QString>

// Q_INIT_RESOURCE names a function of the global namespace, so it must be used outside ours.
static void RegisterTarvikResources() {
    Q_INIT_RESOURCE(tarvik);
}

namespace tarvik::ui {

void RegisterPictures() {
    static const bool registered = [] {
        RegisterTarvikResources();
        return true;
    }();
    (void)registered;
}

QIcon OkButtonPicture() {
    RegisterPictures();
    return QIcon(QStringLiteral(":/buttons/ok.png"));
}

QIcon CancelButtonPicture() {
    RegisterPictures();
    return QIcon(QStringLiteral(":/buttons/cancel.png"));
}

}  // namespace tarvik::ui
