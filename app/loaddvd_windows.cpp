#include "app/loaddvd_windows.h"

#include "app/widgets/skin.h"
#include "app/widgets/vorn_button.h"

namespace tess {

TLoadDvdFrame::TLoadDvdFrame(const QString& title, Qt::WindowFlags extra, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | extra) {
  const BorderlessParts parts = MakeBorderless(this, title, {353, 152}, "dialog_back.png");
  MAIN_BACK = parts.Back;
  Dragger = parts.Dragger;
  Ok_button = MakePictureButton(this, "btn_ok.png", 238, 116);
  sys_max = MakePictureButton(this, "btn_close.png", 280, 1);
  connect(sys_max, &TVornButton::clicked, this, &QDialog::reject);
  connect(Ok_button, &TVornButton::clicked, this, &QDialog::accept);
}

TForm_loaddvd::TForm_loaddvd(QWidget* parent)
    : TLoadDvdFrame(QStringLiteral("Load DVD"), {}, parent) {}

TForm_loaddvdprogress::TForm_loaddvdprogress(QWidget* parent)
    : TLoadDvdFrame(QStringLiteral("Loading DVD"), Qt::WindowStaysOnTopHint, parent) {}

}  // namespace tess
