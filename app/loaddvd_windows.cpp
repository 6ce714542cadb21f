#include "app/loaddvd_windows.h"

#include "app/widgets/skin.h"
#include "app/widgets/vorn_button.h"
#include "app/widgets/vorn_image.h"

namespace tess {

TLoadDvdFrame::TLoadDvdFrame(const QString& title, Qt::WindowFlags extra, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | extra) {
  setWindowTitle(title);
  setFixedSize(353, 152);
  setStyleSheet(SkinStyleSheet());
  setFont(SkinFont(11));
  MAIN_BACK = new TVornImage(this);
  MAIN_BACK->SetPicture(QStringLiteral(":/pictures/dialog_back.png"));
  MAIN_BACK->setGeometry(0, 0, 353, 152);
  Ok_button = new TVornButton(this);
  Ok_button->SetPicture(QStringLiteral(":/pictures/btn_ok.png"));
  Ok_button->move(238, 116);
  sys_max = new TVornButton(this);
  sys_max->SetPicture(QStringLiteral(":/pictures/btn_close.png"));
  sys_max->move(280, 1);
  setMask(RoundedRegion(width(), height()));
  Dragger = new WindowDragger(this);
  Dragger->AddHandle(MAIN_BACK);
  connect(sys_max, &TVornButton::clicked, this, &QDialog::reject);
  connect(Ok_button, &TVornButton::clicked, this, &QDialog::accept);
}

TForm_loaddvd::TForm_loaddvd(QWidget* parent)
    : TLoadDvdFrame(QStringLiteral("Load DVD"), {}, parent) {}

TForm_loaddvdprogress::TForm_loaddvdprogress(QWidget* parent)
    : TLoadDvdFrame(QStringLiteral("Loading DVD"), Qt::WindowStaysOnTopHint, parent) {}

}  // namespace tess
