#pragma once

#include <QDialog>
#include <string>

#include "settings/Settings.h"

class QFileDialog;

namespace tarvik::ui {

// The options dialog. Reads its starting values from the settings file and from `current`;
// OK writes the seven keys to the settings file (a failed write is reported through the error
// report and the dialog still closes with OK). exec() gives QDialog::Accepted after OK.
// `dlgOpen` is the main window's open dialog, shared so the last name chosen carries over.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    TOptionsForm(QWidget* parent, const Settings& current, std::string settingsPath,
                 QFileDialog& dlgOpen);
};

}  // namespace tarvik::ui
