// TForm_EDIT: the edit window of one item, shown modally while the main
// window is hidden.
#pragma once

#include <QDialog>

namespace tess {

class TVornButton;
class TVornImage;
class WindowDragger;

class TForm_EDIT : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_EDIT(QWidget* parent = nullptr);

  TVornImage* MAIN_BACK = nullptr;
  TVornButton* sys_max = nullptr;
  TVornButton* VornButton1 = nullptr;  // close
  WindowDragger* Dragger = nullptr;

 public:
  // Every way of closing ends here.
  void done(int result) override;
};

}  // namespace tess
