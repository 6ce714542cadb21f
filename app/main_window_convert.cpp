// The main window's conversion controls: the Run and cancel buttons, the
// status line and its timer, and the window side of the conversion control
// (core/conversion_control.h) over the real transcoder.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QThread>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "app/busy_window.h"
#include "core/conversion_sound.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/option_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"
#include "edit/edit_window.h"
#include "media/decoder.h"
#include "media/dispatcher.h"

namespace tess {

// Connects the conversion control in core to the window's widgets, the transcoder, the effect
// pipeline and the options. Clicks on the Run and cancel buttons and the ticks of Timer1 go to the
// control, which calls back through the ConversionView methods to change buttons, status line and
// busy state. It gets its settings through ReadOptionContext and Read. Engine events are queued to
// the application's thread, so they arrive only while an event loop runs or ProcessMessages is
// called. BuildConversion must run before any of the click or timer methods, and the window must
// outlive the parts, which hold a reference to it.
struct TForm1::ConversionParts : ConversionView, ConversionOptionsSource {
  explicit ConversionParts(TForm1& form) : f(form) {
    // Built in the body, when the encoder member already exists. The same object serves as view
    // and as options source.
    control = std::make_unique<ConversionControl>(f.State, *encoder, *this, *this, [this](const std::string& url) {
      // The hook is looked up at each call, so it may be set after construction. Otherwise the
      // probe succeeds only if the source opens and one frame decodes, and the decoder is closed
      // either way.
      if (f.ConversionHooks.ProbeDvdPicture) return f.ConversionHooks.ProbeDvdPicture(url);
      const bool opened = decoder.OpenFile(url);
      const bool picture = opened && decoder.DecodeNextFrame(-1);
      decoder.CloseFile();
      return picture;
    });
    // The edit window's pipeline: its flip and mirror, scratch lines and
    // old-film clip are the preview's. Each task's frames get the strengths
    // its item had when the run started.
    control->SetTaskSnapshotHook([this](int task, const TDVDItem& item) {
      // The task number is the key: ApplyTaskEffects later gets only that number and the frame,
      // not the item.
      if (effects::EffectPipeline* p = Pipeline()) p->BeginTask(task, item);
    });
    control->SetFrameEffectHook([this](Bitmap& frame, int task, const TDVDItem& item) {
      // A set hook replaces the pipeline's effects; the two are not combined.
      if (f.ConversionHooks.ApplyEffects) f.ConversionHooks.ApplyEffects(frame, task, item);
      else if (effects::EffectPipeline* p = Pipeline()) p->ApplyTaskEffects(task, frame);
    });
  }
  ~ConversionParts() override {
    // Closing the window ends a run: no worker outlives the window.
    control.reset();
    encoder->StopTasks(true);
  }

  // ConversionView
  void PrepareRun() override {
    if (effects::EffectPipeline* p = Pipeline()) p->EndTasks();
    if (f.ConversionHooks.PrepareRun) f.ConversionHooks.PrepareRun();
  }
  // Null only for a main window made without the edit window (tests).
  static effects::EffectPipeline* Pipeline() { return Form_EDIT ? &Form_EDIT->Pipeline : nullptr; }
  // The scope object is the busy state: it lasts until LeaveBusyState destroys it.
  void EnterBusyState() override { busy = f.EnterBusyState(); }
  void LeaveBusyState() override { busy.reset(); }
  // Clicks, timer ticks and queued engine events can run inside this call, so the control may be
  // re-entered before it returns.
  void ProcessMessages() override { QCoreApplication::processEvents(); }
  void SetRunButton(bool shown, bool enabled) override {
    // Both buttons occupy the same rectangle, so the control has to show one and hide the other.
    f.RUN_Button->setVisible(shown);
    f.RUN_Button->setEnabled(enabled);
  }
  void SetCancelButton(bool shown, bool enabled) override {
    f.cancel_Button->setVisible(shown);
    f.cancel_Button->setEnabled(enabled);
  }
  // The two buttons are left out because the control sets their state itself, and cancel must stay
  // usable during the run.
  void LockForConversion() override { f.LockForConversion({f.RUN_Button, f.cancel_Button, f.lblStatus}); }
  void UnlockAfterConversion() override { f.UnlockAfterConversion(); }
  void ShowBusyWindow() override {
    if (Form_wait) Form_wait->ShowBusy();
    // Showing a window only queues its painting; this lets it appear before the caller goes on
    // with long work.
    QCoreApplication::processEvents();
  }
  void HideBusyWindow() override {
    if (Form_wait) Form_wait->close();
  }
  void StartStatusTimer() override { f.Timer1->start(); }
  void StopStatusTimer() override { f.Timer1->stop(); }
  void SetStatusText(const std::string& text) override { f.lblStatus->setText(QString::fromStdString(text)); }
  void SetProgressBar(int percent) override { f.ProgressBar->setValue(percent); }
  void RepaintList() override {
    if (f.ConversionHooks.RepaintList) f.ConversionHooks.RepaintList();
    else f.update();
  }
  void ShowMessage(const std::string& text) override {
    const QString t = QString::fromStdString(text);
    // The fallback box runs its own event loop, so timers and queued events go on while it is
    // open.
    if (f.Services.ShowMessage) f.Services.ShowMessage(t);
    else QMessageBox(QMessageBox::NoIcon, kAppTitle, t, QMessageBox::Ok, &f).exec();
  }
  void ShowWarning(const std::string& text) override {
    const QString t = QString::fromStdString(text);
    if (f.ConversionHooks.ShowWarning) f.ConversionHooks.ShowWarning(t);
    else QMessageBox(QMessageBox::Warning, kAppTitle, t, QMessageBox::Ok, &f).exec();
  }
  void PlayCompletionSound(const std::string& file) override { sound.Play(file); }
  void RunAfterConversionAction() override {
    if (f.ConversionHooks.AfterConversion) f.ConversionHooks.AfterConversion();
  }
  OptionContext ReadOptionContext() override {
    OptionContext c;
    // Taken from the edit field as it reads now, not from the stored setting.
    c.OutputFolder = f.EDIT1->text().toStdString();
    // Keeps the count at 1 or more: -1 or 0 becomes 1, 8 stays 8.
    c.ProcessorCount = std::max(1, QThread::idealThreadCount());
    // Null when the FFmpeg in use was built without this encoder.
    c.HasLibfaac = avcodec_find_encoder_by_name("libfaac") != nullptr;
    if (const effects::EffectPipeline* p = Pipeline()) c.FlipOrMirror = p->Flip() || p->Mirror();
    c.FileExists = [](const std::string& name) { return QFileInfo::exists(QString::fromStdString(name)); };
    // Runs last, so the panel can override what was filled in above.
    if (f.ConversionHooks.ReadSettingsPanel) f.ConversionHooks.ReadSettingsPanel(c);
    return c;
  }

  // ConversionOptionsSource: the options window's controls are the live
  // settings; without that window, the stored ones.
  ConversionOptions Read() const override {
    // With the options window present, none of the stored values or defaults below are used.
    if (Form_option) return Form_option->ConversionValues();
    ConversionOptions o;
    o.ThreadMode = f.Settings.ReadInt("Setup", "ThreadMode", 3);
    o.BatchCount = f.Settings.ReadString("Setup", "BatchCount", "5");
    // Any number other than 0 turns the sound on.
    o.Sound = f.Settings.ReadInt("Setup", "Sound", 1) != 0;
    // ProgramDir ends in a slash, so "/opt/app/" gives "/opt/app/Complete.wav". encodeName turns
    // the name into the file system's 8-bit form.
    o.SoundFile = f.Settings.ReadString("Setup", "SoundFile",
                                        QFile::encodeName(f.ProgramDir() + "Complete.wav").toStdString());
    return o;
  }

  TForm1& f;
  std::unique_ptr<media::Transcoder> encoder = media::CreateTranscoder();
  // Used only by the picture probe and kept closed between probes.
  media::TFFDecoder decoder;
  CompletionSound sound;
  std::unique_ptr<BusyScope> busy;
  std::unique_ptr<ConversionControl> control;
};

void TForm1::BuildConversion() {
  // The engine's events come to this thread through the event loop.
  media::SetMainThreadDispatcher([](std::function<void()> fn) {
    // A queued call runs later from the event loop, even when posted from the main thread itself.
    // Without an application object the event is dropped. The lambda captures nothing, so it stays
    // valid after the window is gone.
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
  });

  RUN_Button = new TVornButton(this);
  RUN_Button->SetPicture(QStringLiteral(":/pictures/btn_run.png"));
  RUN_Button->setGeometry(739, 384, 104, 104);
  cancel_Button = new TVornButton(this);
  cancel_Button->SetPicture(QStringLiteral(":/pictures/btn_cancel.png"));
  cancel_Button->setGeometry(739, 384, 104, 104);
  cancel_Button->SetAni(true);
  cancel_Button->setVisible(false);
  cancel_Button->setEnabled(false);

  lblStatus = new QLabel(this);
  lblStatus->setGeometry(52, 474, 680, 14);
  lblStatus->setFont(SkinFont(11));
  QPalette pal = lblStatus->palette();
  pal.setColor(QPalette::WindowText, skin::kMutedInk);
  lblStatus->setPalette(pal);
  // Clicks on the text go to what lies beneath it.
  lblStatus->setAttribute(Qt::WA_TransparentForMouseEvents);

  ProgressBar = new QProgressBar(this);
  ProgressBar->setGeometry(53, 464, 676, 6);
  ProgressBar->setRange(0, 100);
  ProgressBar->setVisible(false);

  Timer1 = new QTimer(this);
  // Only the interval is set here; the control starts and stops the ticks through the view.
  Timer1->setInterval(1000);

  connect(RUN_Button, &TVornButton::clicked, this, [this] { RunAction([this] { RUN_ButtonClick(); }); });
  connect(cancel_Button, &TVornButton::clicked, this, [this] { RunAction([this] { cancel_ButtonClick(); }); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // Comes last, so that the view methods find the buttons, label, bar and timer in place.
  conversion_ = std::make_shared<ConversionParts>(*this);
}

// Needs conversion_ to be set; unlike Conversion() and FFEncoder(), the click and timer methods do
// not test it.
void TForm1::RUN_ButtonClick() { conversion_->control->RunButtonClick(); }
void TForm1::cancel_ButtonClick() { conversion_->control->CancelButtonClick(); }
void TForm1::Timer1Timer() { conversion_->control->StatusTimerTick(); }
// Null until BuildConversion has finished, so callers have to check.
ConversionControl* TForm1::Conversion() const { return conversion_ ? conversion_->control.get() : nullptr; }
media::Transcoder* TForm1::FFEncoder() const { return conversion_ ? conversion_->encoder.get() : nullptr; }

}  // namespace tess
