#pragma once

#include <QDialog>
#include <array>
#include <string>

#include "settings/Settings.h"
#include "ui/FileDialogs.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tarvik::ui {

class TColorDropDown;
class TGroupBox;

// The options dialog. Reads its starting values from the settings file and from `current`;
// OK writes the seven keys to the settings file (a failed write is reported through the error
// report and the dialog still closes with OK). exec() gives QDialog::Accepted after OK.
// `fileDialogs` is the main window's memory of its file dialogs: the file button shows the Open
// command's dialog, and the name chosen in either is the other's starting name.
class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    TOptionsForm(QWidget* parent, const Settings& current, IniFile settingsFile,
                 FileDialogMemory& fileDialogs);

    TGroupBox* GroupBox1 = nullptr;
    QCheckBox* AutoLoadCheckBox = nullptr;
    QLineEdit* AutoLoadFileName = nullptr;
    QToolButton* ChooseAutoLoadFile = nullptr;
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
    TGroupBox* ColorsGroup = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    TColorDropDown* BkColor = nullptr;
    TColorDropDown* HiColor = nullptr;
    TColorDropDown* NormColor = nullptr;
    TColorDropDown* LoColor = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    QLabel* HiExample = nullptr;
    QLabel* NormExample = nullptr;
    QLabel* LoExample = nullptr;
    TGroupBox* GroupBox3 = nullptr;
    QCheckBox* AutoSortCheckBox = nullptr;

    void ChooseAutoLoadFileClick();
    void AutoLoadCheckBoxClick(QCheckBox* sender);
    void FormCreate();
    void BkColorChange(TColorDropDown* sender);
    void HiColorChange(TColorDropDown* sender);
    void NormColorChange(TColorDropDown* sender);
    void LoColorChange(TColorDropDown* sender);
    void OKButtonClick();

private:
    void CreateControls();
    void SetTabOrder();
    void WriteSettings();
    // The colour lists in the order of kColorSettings.
    std::array<TColorDropDown*, kColorCount> ColorChoosers() const;
    // The colours of the lists, the built-in value for "По умолчанию".
    Settings ChosenColors() const;
    void ShowExamples(const Settings& colors);
    std::string FileNameToWrite() const;
    // The start-up field's tooltip: the full path its name stands for.
    void ShowResolvedPath(const QString& name);

    Settings current_;
    IniFile settingsFile_;
    FileDialogMemory& fileDialogs_;
    // `Startup`/`LoadFileName` as the file holds it, and the field's text made from it.
    std::string startFileName_;
    QString startFileNameText_;
};

}  // namespace tarvik::ui
