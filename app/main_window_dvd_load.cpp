// The DVD button: the titles of the DVD source become the item list.
#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QLabel>

#include "core/dvd_source.h"
#include "core/dvd_title_loader.h"
#include "core/dvd_title_loader_probe.h"
#include "app/busy_window.h"
#include "app/forms.h"
#include "app/loaddvd_windows.h"
#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"
#include "media/decoder.h"

#include <QImage>
#include <QPainter>

namespace tess {
namespace {

// The progress window as the loop sees it; without the window (tests that
// build none) the loop runs unseen.
class WindowProgress : public DvdLoadProgress {
 public:
  explicit WindowProgress(TForm_loaddvdprogress* w) : w_(w) {}
  void Show(int maximum) override {
    // Reset ahead of the window check, so a stop left over from an earlier load cannot end this
    // one, even when there is no window.
    LoadCancelled = false;
    if (!w_) return;
    w_->ProgressBar1->setMaximum(maximum);
    CentreOnScreen(w_);
    w_->show();  // its activation clears LoadCancelled again
  }
  void Step(int position, const std::string& text) override {
    if (!w_) return;
    w_->ProgressBar1->setValue(position);
    w_->Label1->setText(QString::fromStdString(text));
  }
  // The load loop runs on the window's own thread, so a click on the progress window can be
  // handled only while events are pumped here.
  void ProcessEvents() override { QApplication::processEvents(); }
  bool StopRequested() override { return LoadCancelled; }
  void Close() override {
    if (w_) w_->close();
  }

 private:
  TForm_loaddvdprogress* w_;
};

// Draws both texts straight into the tile's own pixels. The y values name the top of each text,
// not its baseline.
void PaintTileText(Bitmap& tile, const std::string& title, int x1, int y1, const std::string& duration, int x2,
                   int y2) {
  // QImage wraps the tile's buffer without copying it, so painting changes the tile itself. The
  // format means three bytes per pixel, so the tile must be a 24-bit bitmap.
  QImage img(tile.Data(), tile.Width(), tile.Height(), tile.Stride(), QImage::Format_BGR888);
  QPainter p(&img);
  QFont f = p.font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(Qt::white);
  // drawText takes the baseline: with y1 = 4 and an ascent of 9 the title is drawn at 13, and its
  // top lands on 4.
  const int ascent = p.fontMetrics().ascent();
  p.drawText(x1, y1 + ascent, QString::fromStdString(title));
  p.drawText(x2, y2 + ascent, QString::fromStdString(duration));
}

}  // namespace

void TForm1::BuildDvdLoad() {
  DVD_Button = MakePictureButton(this, "btn_dvd.png", 8, 31);
  DVD_Button->setToolTip(QStringLiteral("Load the DVD titles"));
  connect(DVD_Button, &TVornButton::clicked, this, [this] { RunAction([this] { DVD_ButtonClick(); }); });
  // The narrow button right of the DVD button drops the source menu.
  select_Button = MakePictureButton(this, "btn_dvd_select.png", 126, 31);
  select_Button->setToolTip(QStringLiteral("Choose the DVD source: a drive, a folder or an ISO image"));
  connect(select_Button, &TVornButton::clicked, this, [this] { RunAction([this] { select_ButtonClick(); }); });
}

void TForm1::DVD_ButtonClick() {
  // LoadDvdTitles is given a way to pump events, so a second click can arrive while the first call
  // is still in its loop; it is dropped here.
  if (DvdLoading) return;
  auto info = [this](const QString& text) {
    if (DvdLoadHooks.ShowInformation) return DvdLoadHooks.ShowInformation(text);
    QMessageBox::information(this, QStringLiteral("Message"), text);
  };
  // The question comes up only when file items would be replaced. Titles already listed from a DVD
  // are reloaded without asking.
  if (!State.ItemList.empty() && !State.DvdMode) {
    const QString q = QString::fromUtf8(kReplaceFileItemsQuestion);
    const bool ok = DvdLoadHooks.AskOkCancel
                        ? DvdLoadHooks.AskOkCancel(q)
                        : QMessageBox::question(this, QStringLiteral("Tip"), q, QMessageBox::Ok | QMessageBox::Cancel) ==
                              QMessageBox::Ok;
    if (!ok) return;
  }
  PlugInTitleLibrary lib(TheDVDPlugIn());
  DvdLoadRequest req;
  req.SourcePath = State.DvdSourcePath;
  {
    // This busy state covers just the counting of titles and ends with the block, so the "no
    // title" message below does not appear over disabled controls.
    auto busy = EnterBusyState();
    QApplication::processEvents();
    req.TitleCount = lib.EnumTitles(req.SourcePath);
  }
  // Leaving here keeps the old list and its mode, since nothing in State has been changed yet.
  if (req.TitleCount <= 0) {
    info(QString::fromUtf8(kNoDvdTitleMessage));
    return;
  }
  auto busy = EnterBusyState();
  // The controls stay disabled, but the busy window goes: the question is
  // what the user is waiting on now.
  if (Form_wait) Form_wait->close();
  if (Settings.ReadInt("Setup", "LoadDVDTip", 0) == 0) {
    if (DvdLoadHooks.AskMode) {
      DvdLoadHooks.AskMode();
    } else if (Form_loaddvd) {
      CentreOnScreen(Form_loaddvd);
      Form_loaddvd->exec();
    }
  }
  // Read after the mode question, so that a choice stored there counts for this load. With no
  // stored value the default of 1 takes all titles.
  req.AllTitles = Settings.ReadInt("Setup", "LoadDVDMode", 1) != 0;
  State.DvdMode = true;
  if (!Catalogue.Valid(Catalogue.CurrentProfile)) return;
  // The request borrows this pointer, so the profiles must stay where they are until LoadDvdTitles
  // returns, even though events are handled meanwhile.
  req.Profile = &Catalogue.Profiles[static_cast<size_t>(Catalogue.CurrentProfile)];
  req.TileText = PaintTileText;

  media::TFFDecoder decoder;
  DecoderTitleProbe probe(decoder);
  WindowProgress progress(Form_loaddvdprogress);
  DvdLoading = true;
  DvdLoadResult result;
  try {
    result = LoadDvdTitles(State, req, lib, probe, progress);
  } catch (...) {
    // Without this reset a failed load would leave the button dead, because the guard at the top
    // would drop each later click. The repaint shows whatever items the list holds by then, and
    // the exception goes on to the caller.
    DvdLoading = false;
    PaintBox1Paint();
    throw;
  }
  DvdLoading = false;
  // Released here and not at the end of the function: the enabling and disabling below must work
  // on controls that are no longer held by the busy state, and a message should not wait behind
  // it.
  busy.reset();
  QApplication::processEvents();

  if (State.ItemList.empty()) {
    // As after Clear: the empty-list state.
    Clear_buttonClick();
    if (!result.Message.empty()) info(QString::fromStdString(result.Message));
    return;
  }
  LOGO_panel->hide();
  PaintBox1Paint();
  const TDVDItem& first = *State.ItemList.front();
  State.PreviewUrl = DvdOpenUrl(State.DvdSourcePath, first.OpenParams, 1);
  // Set before PreviewSelected is called, because that hook writes the length text from
  // State.CurrentDuration.
  State.CurrentDuration = first.Duration;
  if (ListHooks.PreviewSelected) ListHooks.PreviewSelected();
  if (ListHooks.StopPlay) ListHooks.StopPlay();
  EnableListCommands(true);
  if (RUN_Button) RUN_Button->setEnabled(true);
  FillSettingsPanel();
  EnableSettingsPanel(true);
  FillTrackCombos();
  // Shown last, so a load that brought titles and still has something to report does so with the
  // list and panels filled.
  if (!result.Message.empty()) info(QString::fromStdString(result.Message));
}

}  // namespace tess
