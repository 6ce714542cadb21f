// TForm_option: the "Option" dialog. Its controls are the program's live
// settings: the rest of the program reads them (never the settings file),
// and each visible one writes its [Setup] key the moment it changes. It also
// keeps the after-conversion action in a hidden list.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "core/conversion_control.h"
#include "app/main_window.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tess {

// The completion sound's file dialog lists one filter.
inline constexpr const char* kSoundFileFilter = "Wave File *.wav|*.wav";

class TVornButton;
class UpdateChecker;

class TForm_option : public QDialog {
  Q_OBJECT
 public:
  // Without a settings access the window takes the main window's when one
  // exists, else it starts from the defaults and stores nothing.
  explicit TForm_option(TSettingsAccess settings = {}, QString programDir = {},
                        QWidget* parent = nullptr);

  // The file dialog of the sound file; empty when cancelled. Replaceable
  // so that tests choose without a dialog.
  std::function<QString(QWidget* parent, const QString& start)> ChooseSoundFile;

  QGroupBox* grpPriority = nullptr;        // "CPU Priority": "Idle" .. "Highest"
  QButtonGroup* grpPriorityButtons = nullptr;
  QLineEdit* Edit1 = nullptr;              // the batch count, read-only
  QToolButton* UpDown1Up = nullptr;
  QToolButton* UpDown1Down = nullptr;
  QLineEdit* Edit3 = nullptr;              // the sound file, read-only
  TVornButton* openfolderbutton = nullptr;
  QCheckBox* Sound_complete = nullptr;     // "Play sound when the converting process finished."
  QCheckBox* update_check = nullptr;       // "Check for updates automatically:"
  QComboBox* ComboBox3 = nullptr;          // "Every Day", "Every Week", "Every Month"
  QPushButton* Button_now = nullptr;       // "Check Now"
  QPushButton* RESETALL_BUTTON = nullptr;  // "Default"
  QPushButton* OK_BUTTON = nullptr;
  QPushButton* CANCEL_BUTTON = nullptr;
  // Hidden: the after-conversion action, for the running program only.
  QComboBox* ComboBox1 = nullptr;

  // Handlers; each runs on the changes the rules of the window name.
  void grpPriorityClick(int entry);
  void Edit1Change();
  void UpDown1Click(bool up);
  void Edit3Change();
  void openfolderbuttonClick();
  void Sound_completeClick();
  void update_checkClick();
  void ComboBox3Change();  // the user picked an interval
  // The main window's menu check mark follows the list.
  void ComboBox1Change();
  void RESETALL_BUTTONClick();
  void OK_BUTTONClick();
  // Only "Cancel" restores; the title bar's close and Escape hide the
  // window with its changes kept, as "OK" does.
  void CANCEL_BUTTONClick();
  // Remembers what Cancel restores; runs each time the window becomes the
  // active one: when shown, and when a dialog or box opened from it closes.
  void FormActivate();

  // Setting a control from the program, through the same rules as the user.
  void SetPriorityEntry(int entry);  // -1: none chosen
  void SetSoundChecked(bool on);
  void SetUpdateChecked(bool on);
  void SetAfterActionEntry(int entry);

  int PriorityEntry() const;  // -1 when none is chosen
  int UpdateIntervalEntry() const;
  bool UpdateCheckEnabled() const;
  // What the conversion reads when it starts.
  ConversionOptions ConversionValues() const;

  // "Check Now": the update check, started by a control with senderTag
  // (the button's is 0; 99 tells its results even while this window is
  // hidden). Without UpdateCheck it only counts.
  void Button_nowClick(int senderTag = 0);
  int UpdateChecksRun() const { return checksRun_; }
  std::shared_ptr<UpdateChecker> UpdateCheck;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void Store(const char* key, const std::string& value);
  QString DefaultSoundFile() const;

  TSettingsAccess settings_;
  QString programDir_;
  int checksRun_ = 0;

  struct Remembered {
    int afterAction = 0;
    int priority = -1;
    QString soundFile;
    bool sound = true;
    bool update = true;
    int interval = 1;
  } remembered_;
};

}  // namespace tess
