#include "app/edit_window.h"

#include "app/forms.h"
#include "app/main_window.h"
#include "app/widgets/skin.h"
#include "app/widgets/vorn_button.h"
#include "app/widgets/vorn_image.h"

namespace tess {

TForm_EDIT::TForm_EDIT(QWidget* parent) : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Edit"));
  setFixedSize(750, 608);
  setStyleSheet(SkinStyleSheet());
  setFont(SkinFont(11));
  MAIN_BACK = new TVornImage(this);
  MAIN_BACK->SetPicture(QStringLiteral(":/pictures/edit_back.png"));
  MAIN_BACK->setGeometry(0, 0, 750, 608);
  sys_max = new TVornButton(this);
  sys_max->SetPicture(QStringLiteral(":/pictures/btn_close.png"));
  sys_max->move(677, 1);
  VornButton1 = new TVornButton(this);
  VornButton1->SetPicture(QStringLiteral(":/pictures/btn_edit_close.png"));
  VornButton1->move(628, 565);
  connect(sys_max, &TVornButton::clicked, this, &QDialog::accept);
  connect(VornButton1, &TVornButton::clicked, this, &QDialog::accept);
  setMask(RoundedRegion(width(), height()));
  Dragger = new WindowDragger(this);
  Dragger->AddHandle(MAIN_BACK);
}

void TForm_EDIT::done(int result) {
  if (Form1) Form1->State.EditWindowClosed = true;
  QDialog::done(result);
}

}  // namespace tess
