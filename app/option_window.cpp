#include "app/option_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "core/after_action.h"
#include "core/option_values.h"
#include "core/settings_keys.h"
#include "app/file_dialogs.h"
#include "app/forms.h"
#include "app/update_check.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"

namespace tess {

namespace {
const char* const kPriorityCaptions[kPriorityEntryCount] = {"Idle",   "Lowest", "Lower",
                                                            "Normal", "Higher", "Highest"};

QGroupBox* Group(QWidget* parent, const char* title, QRect where) {
  auto* g = new QGroupBox(QString::fromLatin1(title), parent);
  g->setGeometry(where);
  return g;
}

QPushButton* Button(QWidget* parent, const char* text, QRect where) {
  auto* b = new QPushButton(QString::fromLatin1(text), parent);
  b->setGeometry(where);
  // Push buttons in a QDialog are auto-default, so Enter could press one of them; this switches
  // that off.
  b->setAutoDefault(false);
  return b;
}

QString DialogSoundFile(QWidget* parent, const QString& start) {
  QFileDialog dialog(parent, QString(), start);
  dialog.setFileMode(QFileDialog::ExistingFile);
  SetFileFilters(dialog, ParseFileFilters(QString::fromLatin1(kSoundFileFilter)), 0);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}
}  // namespace

TForm_option::TForm_option(TSettingsAccess settings, QString programDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      ChooseSoundFile(DialogSoundFile),
      settings_(std::move(settings)),
      programDir_(std::move(programDir)) {
  // ReadString stands for the whole access: unset means no settings were passed. The main window's
  // folder is taken only on this path and only when the caller gave none.
  if (!settings_.ReadString && Form1) {
    settings_ = Form1->Settings;
    if (programDir_.isEmpty()) programDir_ = Form1->ProgramDir();
  }
  if (programDir_.isEmpty()) programDir_ = QString::fromStdString(RunningProgramFolder());
  // DefaultSoundFile appends the bare file name, so the folder must end in a slash: "/opt/x"
  // becomes "/opt/x/" and yields "/opt/x/Complete.wav".
  if (!programDir_.endsWith('/')) programDir_ += '/';

  setWindowTitle(QStringLiteral("Option"));
  setFixedSize(434, 353);
  setStyleSheet(SkinStyleSheet());
  setFont(SkinFont(11));

  // The controls start as the designer left them ("5", "Normal", no sound
  // file); FormCreate then sets them from the settings through the handlers.
  grpPriority = Group(this, "CPU Priority", {12, 8, 410, 50});
  grpPriorityButtons = new QButtonGroup(this);
  for (int i = 0; i < kPriorityEntryCount; ++i) {
    auto* r = new QRadioButton(QString::fromLatin1(kPriorityCaptions[i]), grpPriority);
    r->setGeometry(10 + i * 66, 22, 66, 20);
    grpPriorityButtons->addButton(r, i);
  }
  // Checked before the signal is connected, so the starting entry isn't written over the stored
  // one before FormCreate reads it.
  grpPriorityButtons->button(kDefaultPriorityEntry)->setChecked(true);
  // Switching entries toggles two buttons, the old one off and the new one on. Reacting only to
  // "on" gives one write per switch, and none when the choice is cleared.
  connect(grpPriorityButtons, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) grpPriorityClick(id);
  });

  QGroupBox* batch = Group(this, "Batch Conversion", {12, 64, 410, 50});
  auto* batchLabel = new QLabel(QStringLiteral("The maximum number of batch conversion (1-10) :"), batch);
  batchLabel->setGeometry(12, 22, 280, 20);
  Edit1 = new QLineEdit(QString::fromLatin1(kDefaultBatchCount), batch);
  Edit1->setReadOnly(true);
  Edit1->setGeometry(300, 20, 44, 22);
  UpDown1Up = new QToolButton(batch);
  UpDown1Up->setArrowType(Qt::UpArrow);
  UpDown1Up->setGeometry(345, 20, 18, 11);
  UpDown1Down = new QToolButton(batch);
  UpDown1Down->setArrowType(Qt::DownArrow);
  UpDown1Down->setGeometry(345, 31, 18, 11);
  // textChanged also fires for setText from code, but only when the text really differs; the step
  // buttons, loading and "Default" all rely on this to store the count.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  connect(UpDown1Up, &QToolButton::clicked, this, [this] { UpDown1Click(true); });
  connect(UpDown1Down, &QToolButton::clicked, this, [this] { UpDown1Click(false); });

  QGroupBox* sound = Group(this, "Sound", {12, 120, 410, 80});
  Sound_complete = new QCheckBox(QStringLiteral("Play sound when the converting process finished."), sound);
  Sound_complete->setGeometry(12, 22, 380, 20);
  Sound_complete->setChecked(true);
  Edit3 = new QLineEdit(sound);
  Edit3->setReadOnly(true);
  Edit3->setGeometry(12, 48, 350, 22);
  openfolderbutton = MakePictureButton(sound, "btn_folder_choose.png", 368, 46);
  openfolderbutton->setToolTip(QStringLiteral("Choose the sound file"));
  // clicked is emitted for the user's clicks but not for setChecked, which is why SetSoundChecked
  // calls the handler itself. With toggled the handler would run twice there.
  connect(Sound_complete, &QCheckBox::clicked, this, [this] { Sound_completeClick(); });
  connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
  connect(openfolderbutton, &TVornButton::clicked, this, [this] { openfolderbuttonClick(); });

  QGroupBox* update = Group(this, "Update", {12, 206, 410, 56});
  update_check = new QCheckBox(QStringLiteral("Check for updates automatically:"), update);
  update_check->setGeometry(12, 22, 196, 22);
  update_check->setChecked(true);
  ComboBox3 = new QComboBox(update);
  ComboBox3->addItems({QStringLiteral("Every Day"), QStringLiteral("Every Week"),
                       QStringLiteral("Every Month")});
  ComboBox3->setCurrentIndex(kDefaultIntervalEntry);
  ComboBox3->setGeometry(208, 21, 100, 24);
  Button_now = Button(update, "Check Now", {314, 20, 86, 26});
  connect(update_check, &QCheckBox::clicked, this, [this] { update_checkClick(); });
  // activated reports a pick by the user, even of the entry already shown; setCurrentIndex from
  // code does not reach this handler.
  connect(ComboBox3, &QComboBox::activated, this, [this] { ComboBox3Change(); });
  connect(Button_now, &QPushButton::clicked, this, [this] { Button_nowClick(); });

  ComboBox1 = new QComboBox(this);
  for (const char* caption : kAfterActionCaptions) ComboBox1->addItem(QString::fromLatin1(caption));
  ComboBox1->setCurrentIndex(kAfterActionStartEntry);
  ComboBox1->setVisible(false);
  // Connected after the start entry is set, so filling the list doesn't touch the main window's
  // menu. Later index changes from code do reach the handler.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });

  RESETALL_BUTTON = Button(this, "Default", {12, 314, 80, 28});
  OK_BUTTON = Button(this, "OK", {254, 314, 80, 28});
  CANCEL_BUTTON = Button(this, "Cancel", {342, 314, 80, 28});
  connect(RESETALL_BUTTON, &QPushButton::clicked, this, [this] { RESETALL_BUTTONClick(); });
  connect(OK_BUTTON, &QPushButton::clicked, this, [this] { OK_BUTTONClick(); });
  connect(CANCEL_BUTTON, &QPushButton::clicked, this, [this] { CANCEL_BUTTONClick(); });

  // Must stay last: it uses the controls created above and needs their connections in place.
  FormCreate();
}

QString TForm_option::DefaultSoundFile() const { return programDir_ + QStringLiteral("Complete.wav"); }

void TForm_option::FormCreate() {
  // With no settings access both readers hand back the default, so the window still opens with
  // usable values.
  auto read = [this](const char* key, const std::string& def) {
    return settings_.ReadString ? settings_.ReadString("Setup", key, def) : def;
  };
  auto readInt = [this](const char* key, int def) {
    return settings_.ReadString ? settings_.ReadInt("Setup", key, def) : def;
  };
  // Edit3 is still empty here, so any non-empty path counts as a change and is written back at
  // once. The batch count below is written back only if it differs from the default already shown.
  Edit3->setText(QString::fromStdString(read("SoundFile", DefaultSoundFile().toStdString())));
  Edit1->setText(QString::fromStdString(read("BatchCount", kDefaultBatchCount)));
  SetPriorityEntry(PriorityEntryFromStored(readInt("ThreadMode", kDefaultPriorityEntry)));
  // Any non-zero number counts as on, and the setter writes the result back: a stored 5 checks the
  // box and becomes "1".
  SetSoundChecked(readInt("Sound", 1) != 0);
  SetUpdateChecked(readInt("Updata", 1) != 0);
  ComboBox3->setCurrentIndex(IntervalEntryFromStored(readInt("Autoupdata", kDefaultIntervalEntry)));
}

// Writes one key, or does nothing when there is no settings access. With a main window the write
// runs inside its RunAction; otherwise a std::exception is caught here and shown as a warning, so
// that it doesn't escape into Qt's event handling.
void TForm_option::Store(const char* key, const std::string& value) {
  if (!settings_.WriteString) return;
  // Captures key and value by reference, so it may be called only while this Store call is
  // running.
  auto write = [&] { settings_.WriteString("Setup", key, value); };
  if (Form1) {
    Form1->RunAction(write);
    return;
  }
  try {
    write();
  } catch (const std::exception& e) {
    QMessageBox::warning(this, kAppTitle, QString::fromUtf8(e.what()));
  }
}

// The button id is stored as it is, so "Normal" is written as "3"; reordering the captions would
// change the meaning of stored values.
void TForm_option::grpPriorityClick(int entry) { Store("ThreadMode", std::to_string(entry)); }

void TForm_option::Edit1Change() { Store("BatchCount", Edit1->text().toStdString()); }

// Only sets the text; Edit1Change then stores it. If the step returns the same text, nothing is
// written.
void TForm_option::UpDown1Click(bool up) {
  Edit1->setText(QString::fromStdString(StepBatchCount(Edit1->text().toStdString(), up)));
}

void TForm_option::Edit3Change() { Store("SoundFile", Edit3->text().toStdString()); }

void TForm_option::openfolderbuttonClick() {
  if (!ChooseSoundFile) return;
  const QString chosen = ChooseSoundFile(this, QFileInfo(Edit3->text()).path());
  if (!chosen.isEmpty()) Edit3->setText(chosen);
  // The window is active again once the dialog has closed.
  FormActivate();
}

// Brings the file controls and the stored key in line with the box. It reads the box instead of
// taking a parameter, so the box must be set before it is called.
void TForm_option::Sound_completeClick() {
  const bool on = Sound_complete->isChecked();
  Edit3->setEnabled(on);
  openfolderbutton->setEnabled(on);
  Store("Sound", on ? "1" : "0");
}

void TForm_option::update_checkClick() {
  const bool on = update_check->isChecked();
  ComboBox3->setEnabled(on);
  Store("Updata", on ? "1" : "0");
}

void TForm_option::ComboBox3Change() { Store("Autoupdata", std::to_string(ComboBox3->currentIndex())); }

void TForm_option::ComboBox1Change() {
  if (Form1) Form1->CheckAfterActionItem(ComboBox1->currentIndex());
}

// Checking a new entry stores it through idToggled; an entry that is already checked emits
// nothing. Any number outside 0 to 5 clears the choice without a write.
void TForm_option::SetPriorityEntry(int entry) {
  if (entry >= 0 && entry < kPriorityEntryCount) {
    grpPriorityButtons->button(entry)->setChecked(true);
    return;
  }
  // No entry chosen: an exclusive group cannot uncheck its last button.
  if (QAbstractButton* checked = grpPriorityButtons->checkedButton()) {
    grpPriorityButtons->setExclusive(false);
    checked->setChecked(false);
    // Exclusivity has to come back on, or later clicks could leave several priorities checked at
    // once.
    grpPriorityButtons->setExclusive(true);
  }
}

void TForm_option::SetSoundChecked(bool on) {
  Sound_complete->setChecked(on);
  Sound_completeClick();
}

void TForm_option::SetUpdateChecked(bool on) {
  update_check->setChecked(on);
  update_checkClick();
}

void TForm_option::SetAfterActionEntry(int entry) {
  // The menu follows even when the entry stays the same.
  if (ComboBox1->currentIndex() == entry) ComboBox1Change();
  else ComboBox1->setCurrentIndex(entry);
}

int TForm_option::PriorityEntry() const { return grpPriorityButtons->checkedId(); }
int TForm_option::UpdateIntervalEntry() const { return ComboBox3->currentIndex(); }
bool TForm_option::UpdateCheckEnabled() const { return update_check->isChecked(); }

// Returns a copy taken at the moment of the call. ThreadMode is -1 when no priority is chosen.
ConversionOptions TForm_option::ConversionValues() const {
  ConversionOptions o;
  o.ThreadMode = PriorityEntry();
  o.BatchCount = Edit1->text().toStdString();
  o.Sound = Sound_complete->isChecked();
  o.SoundFile = Edit3->text().toStdString();
  return o;
}

void TForm_option::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TForm_option::FormActivate() {
  // Filled by position, so the values must keep the order of the fields in Remembered.
  remembered_ = {ComboBox1->currentIndex(), PriorityEntry(),         Edit3->text(),
                 Sound_complete->isChecked(), update_check->isChecked(), ComboBox3->currentIndex()};
}

// Closing alone would leave the new values stored. The setters and setText run the handlers again,
// so the old sound file and check states are written over them before the dialog closes.
void TForm_option::CANCEL_BUTTONClick() {
  SetAfterActionEntry(remembered_.afterAction);
  SetPriorityEntry(remembered_.priority);
  Edit3->setText(remembered_.soundFile);
  SetSoundChecked(remembered_.sound);
  SetUpdateChecked(remembered_.update);
  ComboBox3->setCurrentIndex(remembered_.interval);
  reject();
}

// Nothing is left to save, since the handlers wrote the changes as they were made.
void TForm_option::OK_BUTTONClick() { accept(); }

// Leaves the dialog open and the snapshot untouched, so a Cancel afterwards still works from the
// state at the time of showing.
void TForm_option::RESETALL_BUTTONClick() {
  SetAfterActionEntry(kAfterActionDefaultEntry);
  Edit3->setText(DefaultSoundFile());
  Edit1->setText(QString::fromLatin1(kDefaultBatchCount));
  SetPriorityEntry(kDefaultPriorityEntry);
  SetSoundChecked(true);
  SetUpdateChecked(true);
  ComboBox3->setCurrentIndex(kDefaultIntervalEntry);
}

void TForm_option::Button_nowClick(int senderTag) {
  ++checksRun_;
  if (!UpdateCheck) return;
  // The hourglass and the disabled button last until the check ends or
  // the update window opens, whichever comes first.
  struct Busy {
    QPushButton* button;
    bool on = true;
    void Leave() {
      if (!on) return;
      on = false;
      QApplication::restoreOverrideCursor();
      button->setEnabled(true);
    }
    ~Busy() { Leave(); }
  } busy{Button_now};
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Button_now->setEnabled(false);
  UpdateCheck->Check(isVisible() || senderTag == 99, [&busy] { busy.Leave(); });
  // Its boxes (and the update window) have closed: the window is active
  // again.
  if (isVisible()) FormActivate();
}

}  // namespace tess
