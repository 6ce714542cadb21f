/*
 * Builds the two small DVD windows on a shared frame that makes the buttons but leaves connecting
 * them to each window. The question window starts from the saved choice and saves a new one only
 * on OK. The progress window does not stop the loading itself: its buttons set the shared
 * LoadCancelled flag, which the loading loop has to read, and each showing clears it.
 */
#include "app/loaddvd_windows.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>

#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"

namespace tess {
namespace {

const char* const kBackColour = "background-color: rgb(237, 238, 242);";

}  // namespace

// The extra flags let a window add to the common ones; the progress window uses this to stay on
// top.
TLoadDvdFrame::TLoadDvdFrame(const QString& title, Qt::WindowFlags extra, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | extra) {
  const BorderlessParts parts = MakeBorderless(this, title, {353, 152}, "dialog_back.png");
  MAIN_BACK = parts.Back;
  Dragger = parts.Dragger;
  Ok_button = MakePictureButton(this, "btn_ok.png", 238, 116);
  sys_max = MakePictureButton(this, "btn_close.png", 280, 1);
}

TForm_loaddvd::TForm_loaddvd(const TSettingsAccess* settings, QWidget* parent)
    : TLoadDvdFrame(QStringLiteral("Load DVD"), {}, parent), settings_(settings) {
  RadioButton1 = new QRadioButton(QStringLiteral("Main Movie"), this);
  RadioButton1->setGeometry(80, 64, 81, 17);
  RadioButton2 = new QRadioButton(QStringLiteral("All Movies"), this);
  RadioButton2->setGeometry(216, 64, 81, 17);
  for (QRadioButton* r : {RadioButton1, RadioButton2}) r->setStyleSheet(kBackColour);
  // Radio buttons with the same parent exclude each other, so checking one clears the other. This
  // is the choice that stays when there are no settings.
  RadioButton1->setChecked(true);
  CheckBox1 = new QCheckBox(this);
  CheckBox1->setGeometry(31, 124, 13, 13);
  Label1 = new QLabel(QStringLiteral("Don't Show it Again"), this);
  Label1->move(48, 124);
  Label1->adjustSize();
  connect(Ok_button, &TVornButton::clicked, this, [this] { Ok_buttonClick(); });
  connect(sys_max, &TVornButton::clicked, this, [this] { sys_maxClick(); });
  // Comes last because it changes RadioButton2, which must exist by then.
  FormCreate();
}

void TForm_loaddvd::FormCreate() {
  // A missing key reads as 1, so "All Movies" is the choice until "Main Movie" has been saved as
  // 0.
  if (settings_ && settings_->ReadString && settings_->ReadInt("Setup", "LoadDVDMode", 1) != 0)
    RadioButton2->setChecked(true);
}

void TForm_loaddvd::Ok_buttonClick() {
  // Both values are written before accept() ends the dialog, so a caller that reads them
  // afterwards gets the new ones.
  if (settings_ && settings_->WriteString) {
    settings_->WriteInt("Setup", "LoadDVDMode", RadioButton2->isChecked() ? 1 : 0);
    settings_->WriteInt("Setup", "LoadDVDTip", CheckBox1->isChecked() ? 1 : 0);
  }
  accept();
}

// Writes nothing, so a changed choice or a ticked box is dropped.
void TForm_loaddvd::sys_maxClick() { reject(); }

TForm_loaddvdprogress::TForm_loaddvdprogress(QWidget* parent)
    : TLoadDvdFrame(QStringLiteral("Loading DVD"), Qt::WindowStaysOnTopHint, parent) {
  Label1 = new QLabel(QStringLiteral("Add:"), this);
  Label1->move(28, 58);
  // The text grows from "Add:" to "Add: i / n" and no layout resizes the label, so room is kept
  // from the start.
  Label1->setMinimumWidth(200);
  Label1->setStyleSheet(kBackColour);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setGeometry(26, 81, 301, 9);
  ProgressBar1->setTextVisible(false);
  connect(Ok_button, &TVornButton::clicked, this, [this] { Ok_buttonClick(); });
  connect(sys_max, &TVornButton::clicked, this, [this] { sys_maxClick(); });
}

void TForm_loaddvdprogress::showEvent(QShowEvent* e) {
  TLoadDvdFrame::showEvent(e);
  FormActivate();
}

// Without this, a stop from an earlier loading would end the next one too.
void TForm_loaddvdprogress::FormActivate() { LoadCancelled = false; }

void TForm_loaddvdprogress::Ok_buttonClick() {
  // Set before closing, so the flag already holds when the window disappears.
  LoadCancelled = true;
  close();
}

void TForm_loaddvdprogress::sys_maxClick() {
  LoadCancelled = true;
  close();
}

}  // namespace tess
