// The add-video button: the question when DVD titles are listed, the open
// dialog, then the files probed into items inside the busy state.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>

#include "app/main_window.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"

namespace tess {

namespace {

// The open dialog's list, entry 11 ("All Files") chosen when it opens.
constexpr const char* kVideoFileFilters =
    "AVI *.avi;*.avm;*.avs|*.avi;*.avm;*.avs|"
    "MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT|*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT|"
    "Windows Media *.wmv;*.wm;*.asf|*.wmv;*.wm;*.asf|"
    "DVD *.vob|*.vob|"
    "MicroSoft TV *.dvr-ms|*.dvr-ms|"
    "RealMedia *.rm;*.rmvb|*.rm;*.rmvb|"
    "Flash Video *.flv;*.swf|*.flv;*.swf|"
    "QuickTime *.mov|*.mov|"
    "Other Video Files *.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts|"
    "*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts|"
    "All Supported Video Files  *.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;"
    "*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS|"
    "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;"
    "*.DAT;*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS|"
    "All Files *.*|*.*";

// Lets the user pick one or more files. Cancel gives an empty list, which the caller takes as
// nothing chosen.
QStringList OpenDialog2(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // The index counts from 0, so 10 is the eleventh caption and pattern pair. Adding or removing a
  // pair ahead of "All Files" means changing this number too.
  SetFileFilters(dialog, ParseFileFilters(QString::fromLatin1(kVideoFileFilters)), 10);
  dialog.setSizeGripEnabled(true);
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace

// Replaces or extends the list with chosen files. Both ways out before LoadFileItems, the refused
// question and the cancelled dialog, leave the items and the mode as they were.
void TForm1::ADD_videoClick() {
  if (!State.ItemList.empty() && State.DvdMode) {
    const QString caption = QStringLiteral("Tip");
    const QString text = QStringLiteral("Video: After loading video(s), current DVD items will be removed.");
    // Cancel is also the default button of the message box, so pressing Enter by habit keeps the
    // DVD items. A hook can answer in place of the box.
    const bool ok = ListHooks.AskOkCancel
                        ? ListHooks.AskOkCancel(caption, text)
                        : QMessageBox::question(this, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                                QMessageBox::Cancel) == QMessageBox::Ok;
    if (!ok) return;
  }
  QCoreApplication::processEvents();
  const QStringList chosen = ListHooks.ChooseVideoFiles ? ListHooks.ChooseVideoFiles(this) : OpenDialog2(this);
  if (chosen.isEmpty()) return;

  std::vector<std::string> paths;
  // encodeName gives the bytes the file system uses for the name, which is the form the probing
  // code gets its paths in.
  for (const QString& f : chosen) paths.push_back(QFile::encodeName(f).toStdString());
  std::unique_ptr<IFileProbe> probe =
      ListHooks.MakeProbe ? ListHooks.MakeProbe() : std::make_unique<DecoderProbe>();
  {
    // The busy state ends with this block, before the commands and buttons below are enabled. The
    // callback handed to LoadFileItems pumps events, so the window can repaint while files are
    // probed.
    auto busy = EnterBusyState();
    LoadFileItems(State, Catalogue, paths, *probe, [] { QCoreApplication::processEvents(); });
  }

  if (State.ItemList.empty()) {
    // The DVD titles went and no file came: the list is as after Clear.
    ListBecameEmpty();
    PaintBox1Paint();
    return;
  }
  LOGO_panel->hide();
  PaintBox1Paint();
  // The hook takes its length text from State.CurrentDuration, which is not set in this method, so
  // it relies on what LoadFileItems left there.
  if (ListHooks.PreviewSelected) ListHooks.PreviewSelected();
  if (ListHooks.StopPlay) ListHooks.StopPlay();
  EnableListCommands(true);
  if (RUN_Button) RUN_Button->setEnabled(true);
  // The flag is up only while the panel is filled and enabled, so code that looks at it can tell
  // these changes from the user's own.
  State.InternalChange = true;
  if (ListHooks.FillSettingsPanel) ListHooks.FillSettingsPanel();
  if (ListHooks.EnableSettingsPanel) ListHooks.EnableSettingsPanel(true);
  State.InternalChange = false;
  FocusList();
}

}  // namespace tess
