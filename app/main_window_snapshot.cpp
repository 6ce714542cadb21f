// The snapshot button under the preview and its arrow menu: the picture on
// show saved as a JPEG or bitmap file, a DVD title's picture first brought to
// the title's display aspect.
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "core/dvd_source.h"
#include "core/snapshot.h"
#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"

namespace tess {

namespace {

constexpr const char* kTipsCaption = "Tips";

QString SavePictureDialog(QWidget* parent, const QString& folder, const QString& name, int& filter) {
  QFileDialog dialog(parent, QString(), folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  SetFileFilters(dialog, ParseFileFilters(QStringLiteral("JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp")),
                 filter == 1 ? 0 : 1);
  // Offered with the filter's extension: a filter switched in the dialog
  // replaces what follows the last dot, which in the bare default name is
  // part of its time.
  dialog.selectFile(name + (filter == 1 ? ".jpg" : ".bmp"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  filter = SelectedFileFilter(dialog) == 0 ? 1 : 2;
  return dialog.selectedFiles().first();
}

// Asked as the save dialog asks about a typed name that exists; No goes
// back to the dialog.
bool AskReplaceSnapshot(QWidget* parent, const QString& file) {
  const QString text = QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(file).fileName());
  return QMessageBox::question(parent, QString::fromUtf8(kTipsCaption), text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct, whereas localtime would share one static buffer with
  // other callers.
  localtime_r(&now, &local);
  return local;
}

}  // namespace

// LOGO_panel and snap_button must exist already, since this method uses both without creating
// them.
void TForm1::BuildSnapshot() {
  snot_button = MakePictureButton(this, "btn_snap_menu.png", 226, 334);
  snot_button->setToolTip(QStringLiteral("Snapshot format and folder"));
  // A new sibling would lie on top, so the button is put beneath the empty-list picture.
  snot_button->stackUnder(LOGO_panel);

  snap_menu = new QMenu(this);
  Jpeg1 = snap_menu->addAction(QStringLiteral("JPEG"));
  Bmp1 = snap_menu->addAction(QStringLiteral("BMP"));
  Selectoutputfolder1 = snap_menu->addAction(QStringLiteral("Select output folder"));
  Openoutputfolder1 = snap_menu->addAction(QStringLiteral("Open output folder"));
  Jpeg1->setCheckable(true);
  Bmp1->setCheckable(true);
  // A missing entry means JPEG, while a stored value other than exactly "JPEG" ticks BMP.
  const bool jpeg = Settings.ReadString("Setup", "Snap", "JPEG") == "JPEG";
  Jpeg1->setChecked(jpeg);
  Bmp1->setChecked(!jpeg);

  connect(snot_button, &TVornButton::clicked, this, [this] { snot_buttonClick(); });
  connect(snap_button, &TVornButton::clicked, this, [this] { RunAction([this] { snap_buttonClick(); }); });
  connect(Jpeg1, &QAction::triggered, this, [this] { RunAction([this] { Jpeg1Click(); }); });
  connect(Bmp1, &QAction::triggered, this, [this] { RunAction([this] { Bmp1Click(); }); });
  connect(Selectoutputfolder1, &QAction::triggered, this, [this] { RunAction([this] { Selectoutputfolder1Click(); }); });
  connect(Openoutputfolder1, &QAction::triggered, this, [this] { RunAction([this] { Openoutputfolder1Click(); }); });
}

// Works like OutputFolder, with its own key and OutputPicture/ as the preferred default.
QString TForm1::SnapFolder() const {
  const QString pictures = programDir_ + "OutputPicture/";
  const QString def = QFileInfo(pictures).isDir() ? pictures : programDir_;
  return QString::fromStdString(Settings.ReadString("Setup", "SnapDIR", def.toStdString()));
}

void TForm1::snot_buttonClick() {
  snap_menu->popup(ScreenPointNow(snot_button, QPoint(0, snot_button->height())));
}

void TForm1::Jpeg1Click() {
  // A checkable action toggles itself when clicked, so choosing the ticked format again would
  // clear it. The actions share no exclusive group, hence both ticks are set by hand.
  Jpeg1->setChecked(true);
  Bmp1->setChecked(false);
  Settings.WriteString("Setup", "Snap", "JPEG");
}

void TForm1::Bmp1Click() {
  Bmp1->setChecked(true);
  Jpeg1->setChecked(false);
  Settings.WriteString("Setup", "Snap", "BMP");
}

void TForm1::Selectoutputfolder1Click() {
  QString folder = SnapFolder();
  const FolderRequest request{QStringLiteral("Snapshot Folder"), folder, true};
  const QString chosen = Services.ChooseFolder ? Services.ChooseFolder(this, request) : QString();
  if (!chosen.isEmpty()) folder = chosen;
  Settings.WriteString("Setup", "SnapDIR", folder.toStdString());
}

void TForm1::Openoutputfolder1Click() {
  if (Services.OpenPath) Services.OpenPath(SnapFolder());
}

void TForm1::snap_buttonClick() {
  media::TFFPlayer& pl = *player_;
  if (!pl.IsPausedOrIdle()) {
    pl.PausePlay();
    WasPlaying = true;
  }
  const int savedBits = pl.BitmapBits;
  pl.BitmapBits = 24;
  // The player keeps the picture on show in the depth it was made in.
  Bitmap snap = To24Bit(pl.CurrentFrameBitmap());

  bool failed = false;
  if (!snap.Empty()) {
    try {
      const int n = static_cast<int>(State.ItemList.size());
      if (State.CurrentItem < 0 || State.CurrentItem >= n) throw std::out_of_range("no current item");
      const TDVDItem& item = *State.ItemList[size_t(State.CurrentItem)];
      // DVD pictures are stored at the disc's width whatever their shape.
      if (const auto width = SnapshotAspectWidth(snap.Height(), DVDAspectText(item.TitleInfo.AspectCode))) {
        try {
          snap = ResampleHermite(snap, *width, snap.Height());
        } catch (const std::exception&) {
          // Saved at the frame's own size.
        }
      }
      const QString name = QString::fromStdString(
          SnapshotDefaultName(State.CurrentItem + 1, SnapshotHooks.Now ? SnapshotHooks.Now() : LocalNow()));
      const QString stored = SnapFolder();
      if (stored.isEmpty()) throw std::runtime_error("no snapshot folder");
      const QString folder = QString::fromStdString(WithTrailingSlash(stored.toStdString()));
      int filter = Jpeg1->isChecked() ? 1 : 2;
      QString offeredFolder = folder, offeredName = name;
      for (;;) {
        const QString chosen = SnapshotHooks.ChooseFile
                                   ? SnapshotHooks.ChooseFile(this, offeredFolder, offeredName, filter)
                                   : SavePictureDialog(this, offeredFolder, offeredName, filter);
        if (chosen.isEmpty()) break;
        const std::string file = SnapshotFileName(QFile::encodeName(chosen).toStdString(), filter);
        // The dialog asked about the name as typed; the name with its
        // extension may be another file that exists (a name typed without
        // one, two snapshots in the same second).
        const QString target = QFile::decodeName(QByteArray::fromStdString(file));
        if (target != chosen && QFileInfo::exists(target) && !AskReplaceSnapshot(this, target)) {
          const QFileInfo typed(chosen);
          offeredFolder = QString::fromStdString(WithTrailingSlash(typed.path().toStdString()));
          offeredName = typed.fileName();
          continue;
        }
        WriteSnapshot(snap, file);
        break;
      }
    } catch (const std::exception&) {
      failed = true;
    }
  }
  if (failed) {
    const QString text = QString::fromUtf8(kSnapNotSaved);
    if (SnapshotHooks.ShowTips)
      SnapshotHooks.ShowTips(text);
    else
      QMessageBox::information(this, QString::fromUtf8(kTipsCaption), text, QMessageBox::Ok);
  }
  snap = Bitmap{};
  if (WasPlaying) {
    pl.ResumePlay();
    WasPlaying = false;
  }
  pl.BitmapBits = savedBits;
}

}  // namespace tess
