// TForm_about: the about box, a picture with the program's version and two
// web addresses, shown modally from the information menu.
#pragma once

#include <QDialog>

class QLabel;

namespace tess {

class TVornButton;
class TVornImage;
class WindowDragger;

class TForm_about : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_about(QWidget* parent = nullptr);

  TVornImage* MAIN_BACK = nullptr;
  QLabel* ver = nullptr;      // hidden; its caption is the program's version
  QLabel* Label2 = nullptr;   // "HomePage:"
  QLabel* Label5 = nullptr;   // home page address
  QLabel* Label1 = nullptr;   // "Product Info:"
  QLabel* Label3 = nullptr;   // product page address
  TVornButton* sys_max = nullptr;
  WindowDragger* Dragger = nullptr;

  void Label5Click(QLabel* label);
  void sys_maxClick() { accept(); }
};

// The program's version text, compared as a number by the update check.
inline constexpr const char* kProgramVersion = "2.0";

}  // namespace tess
