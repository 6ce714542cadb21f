/*
 * Builds the frameless edit window from its background picture and two buttons that both accept
 * it, and records in the main window's state that it was closed.
 */
#include "app/edit_window.h"

#include "app/forms.h"
#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"

namespace tess {

TForm_EDIT::TForm_EDIT(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  const BorderlessParts parts = MakeBorderless(this, QStringLiteral("Edit"), {750, 608}, "edit_back.png");
  MAIN_BACK = parts.Back;
  Dragger = parts.Dragger;
  sys_max = MakePictureButton(this, "btn_close.png", 677, 1);
  VornButton1 = MakePictureButton(this, "btn_edit_close.png", 628, 565);
  connect(sys_max, &TVornButton::clicked, this, &QDialog::accept);
  connect(VornButton1, &TVornButton::clicked, this, &QDialog::accept);
}

// The flag is set before the base call, which hides the window and ends exec(), so code waiting
// there finds it set.
void TForm_EDIT::done(int result) {
  if (Form1) Form1->State.EditWindowClosed = true;
  QDialog::done(result);
}

}  // namespace tess
