#include "app/busy_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QWindow>

#include "edit/edit_window.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "widgets/skin.h"

namespace tess {

namespace {
QPoint CentreOver(QWidget* over, const QWidget* self) {
  const QRect g(CurrentWindowOrigin(over), over->size());
  return QPoint(g.left() + g.width() / 2 - self->width() / 2,
                g.top() + g.height() / 2 - self->height() / 2);
}
}  // namespace

// Not stay-on-top: a question or message that a long operation shows must
// come up over this window and take the clicks. The window never takes the
// input itself (a click goes to what is under it) nor the focus.
TForm_wait::TForm_wait(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput) {
  setModal(false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  const BorderlessParts parts = MakeBorderless(this, kAppTitle, {353, 93}, "wait_back.png");
  MAIN_BACK = parts.Back;
  Dragger = parts.Dragger;
  image_gif = new QLabel(this);
  image_gif->setGeometry(11, 54, 331, 10);

  // The animation is a file beside the program; without it the window still
  // shows and closes, only without its running bar.
  const QString gif = ProgramFolder() + "Load.gif";
  auto movie = std::make_unique<QMovie>(gif);
  movie->setCacheMode(QMovie::CacheAll);
  if (movie->isValid() && movie->jumpToFrame(0)) {
    WaitGif = std::move(movie);
    image_gif->setPixmap(QPixmap::fromImage(WaitGif->currentImage()));
  }
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, &TForm_wait::Timer1Timer);
}

TForm_wait::~TForm_wait() = default;

bool TForm_wait::HasAnimation() const { return WaitGif != nullptr; }

void TForm_wait::Timer1Timer() {
  if (!WaitGif) return;
  // A failed step means there is no next frame, and the bar starts over.
  if (!WaitGif->jumpToNextFrame()) WaitGif->jumpToFrame(0);
  image_gif->setPixmap(QPixmap::fromImage(WaitGif->currentImage()));
}

QWidget* TForm_wait::Over() const {
  QWidget* over = nullptr;
  if (Form1 && Form1->isVisible()) over = Form1;
  if (Form_EDIT && Form_EDIT->isVisible()) over = Form_EDIT;
  return over;
}

QPoint TForm_wait::CentrePosition() const {
  QWidget* over = Over();
  return over ? CentreOver(over, this) : pos();
}

void TForm_wait::ShowBusy() {
  QWidget* over = Over();
  // Kept over the window it waits for by the window manager, as a dialog of
  // it; questions shown later stack over both.
  if (over) {
    winId();
    windowHandle()->setTransientParent(over->windowHandle());
  }
  move(CentrePosition());
  show();
  raise();
}

void TForm_wait::showEvent(QShowEvent* e) {
  Timer1.start();
  QDialog::showEvent(e);
}

void TForm_wait::closeEvent(QCloseEvent* e) {
  Timer1.stop();
  QDialog::closeEvent(e);
}

void TForm_wait::hideEvent(QHideEvent* e) {
  Timer1.stop();
  QDialog::hideEvent(e);
}

void TForm_wait::keyPressEvent(QKeyEvent* e) {
  // Escape would close a dialog; the operation decides when this goes.
  if (e->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(e);
}

}  // namespace tess
