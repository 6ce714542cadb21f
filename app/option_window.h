// TForm_option: the "Option" dialog. Its controls are the program's live
// settings; so far it offers the automatic update check that the main
// window's first showing reads, and keeps the after-conversion action in a
// hidden list.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace tess {

class TForm_option : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_option(QWidget* parent = nullptr);

  QCheckBox* update_check = nullptr;  // "Check for updates automatically:"
  QComboBox* ComboBox3 = nullptr;     // "Every Day", "Every Week", "Every Month"
  // Hidden: the after-conversion action, for the running program only.
  QComboBox* ComboBox1 = nullptr;
  // The main window's menu check mark follows the list.
  void ComboBox1Change();

  int UpdateIntervalEntry() const;
  bool UpdateCheckEnabled() const;
  // "Check Now": the update check.
  void Button_nowClick();
  int UpdateChecksRun() const { return checksRun_; }

 private:
  int checksRun_ = 0;
};

}  // namespace tess
