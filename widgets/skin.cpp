#include "widgets/skin.h"

#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"
#include "platform/window_place.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QPainterPath>
#include <QPolygon>
#include <QWidget>
#include <QWindow>
#include <optional>

static void InitPictureResources() { Q_INIT_RESOURCE(pictures); }

namespace tess {

void LoadPictureResources() {
  static const bool done = (InitPictureResources(), true);
  (void)done;
}

namespace {
QString& ProgramFolderOverride() {
  static QString folder;
  return folder;
}
}  // namespace

QString ProgramFolder() {
  if (!ProgramFolderOverride().isEmpty()) return ProgramFolderOverride();
  return QCoreApplication::applicationDirPath() + "/";
}

void SetProgramFolder(const QString& folder) {
  ProgramFolderOverride() = folder.isEmpty() || folder.endsWith('/') ? folder : folder + "/";
}

QFont SkinFont(int pixelSize, bool bold) {
  QFont f(QStringLiteral("Liberation Sans"));
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  f.setStyleHint(QFont::SansSerif);
  return f;
}

const QString& SkinStyleSheet() {
  static const QString sheet = QStringLiteral(R"(
QWidget { font-family: "Liberation Sans"; font-size: 11px; color: #2b3340; }
QLabel { background: transparent; }
QLineEdit { background: #ffffff; border: 1px solid #c3c8d2; border-radius: 3px;
            padding: 0 4px; color: #6b7482; selection-background-color: #2f7dd1; }
QLineEdit:disabled { background: #f4f5f8; color: #6b7482; }
QComboBox { background: #ffffff; border: 1px solid #c3c8d2; border-radius: 3px; padding: 1px 2px 1px 5px; }
QComboBox:disabled { background: #eef0f4; color: #9aa1ad; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 13px; border: none; }
QComboBox::down-arrow { image: url(:/pictures/skin_arrow.png); }
QComboBox::down-arrow:disabled { image: url(:/pictures/skin_arrow_disabled.png); }
QComboBox QAbstractItemView { background: #ffffff; border: 1px solid #c3c8d2;
            selection-background-color: #2f7dd1; selection-color: #ffffff; }
QCheckBox, QRadioButton { spacing: 5px; }
QCheckBox:disabled { color: #9aa1ad; }
QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #8f98a6; border-radius: 2px; background: #ffffff; }
QCheckBox::indicator:hover { border-color: #2f7dd1; }
QCheckBox::indicator:checked { background: #2f7dd1; border-color: #2263ad; image: url(:/pictures/skin_check.png); }
QCheckBox::indicator:disabled { background: #eef0f4; border-color: #c3c8d2; }
QCheckBox::indicator:checked:disabled { background: #a9c4e6; border-color: #a9c4e6; }
QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfe, stop:1 #e6e9ef);
              border: 1px solid #b9bfca; border-radius: 4px; padding: 3px 14px; }
QPushButton:hover { border-color: #2f7dd1; }
QPushButton:pressed { background: #dde3ec; }
QGroupBox { border: 1px solid #cfd4dc; border-radius: 5px; margin-top: 8px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }
QMenu { background: #ffffff; border: 1px solid #b9bfca; padding: 4px 0; }
QMenu::item { padding: 5px 26px 5px 22px; }
QMenu::item:selected { background: #2f7dd1; color: #ffffff; }
QMenu::item:disabled { color: #a4abb6; }
QMenu::separator { height: 1px; background: #e1e4ea; margin: 4px 8px; }
QScrollBar:vertical { background: #eef0f4; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: #c3c9d3; min-height: 24px; border-radius: 5px; margin: 1px 2px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
)");
  return sheet;
}

QRegion RoundedRegion(int width, int height) {
  if (width <= 0 || height <= 0) return QRegion();
  // Build the outline row by row so that it is exact to the pixel: each
  // corner row is inset by where a 9 x 9 ellipse crosses it.
  constexpr double r = 4.5;
  QRegion region;
  const int corner = 5;
  region += QRect(0, corner, width, std::max(0, height - 2 * corner));
  for (int row = 0; row < corner && row < height; ++row) {
    const double dy = r - (row + 0.5);
    const double dx = dy > 0 ? r - std::sqrt(std::max(0.0, r * r - dy * dy)) : 0;
    const int inset = static_cast<int>(std::lround(dx));
    const QRect line(inset, row, width - 2 * inset, 1);
    region += line;
    region += line.translated(0, height - 1 - 2 * row);
  }
  return region;
}

QPoint CurrentWindowOrigin(QWidget* window) {
  window = window->window();
  QWindow* handle = window->windowHandle();
  const std::optional<QPoint> origin = platform::WindowSystemOrigin(handle);
  if (!origin) return window->pos();
  if (!window->isVisible()) return *origin;
  // Qt keeps two records of the place: the widget's, and its native
  // window's, from which mapToGlobal counts (drop-down lists, tooltips, the
  // start of a drag). When a modal window ran before the first showing (the
  // splash), the window manager's reparenting can leave the second at the
  // screen's corner while the first is right: lists then open at their
  // in-window place counted from the corner, and a drag jumps by the
  // window's distance from it. A move to the place the widget already
  // records changes nothing, so the native window is moved itself.
  if (window->pos() != *origin) window->move(*origin);
  if (window->mapToGlobal(QPoint(0, 0)) != *origin && handle) handle->setPosition(*origin);
  return *origin;
}

QPoint ScreenPointNow(QWidget* control, QPoint local) {
  QWidget* window = control->window();
  return CurrentWindowOrigin(window) + control->mapTo(window, local);
}

namespace {

// Delivers a message box's show event itself (the box then lays out its
// text and takes its size) and centres the box over its window before the
// window system first shows it.
class MessageBoxCentring : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || delivering_) return false;
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (!box || !box->isWindow() || !box->parentWidget()) return false;
    delivering_ = true;
    QCoreApplication::sendEvent(box, event);
    delivering_ = false;
    QWidget* over = box->parentWidget()->window();
    const QRect at(CurrentWindowOrigin(over), over->size());
    box->move(at.center() - QPoint(box->width() / 2, box->height() / 2));
    return true;
  }

 private:
  bool delivering_ = false;
};

}  // namespace

void CentreMessageBoxesOverTheirWindows() {
  static QPointer<QObject> installed;
  if (installed || !qApp) return;
  installed = new MessageBoxCentring(qApp);
  qApp->installEventFilter(installed);
}

WindowDragger::WindowDragger(QWidget* window) : QObject(window), window_(window) {
  StartSystemMove = [](QWindow* w) { return w && w->startSystemMove(); };
  window_->installEventFilter(this);
}

void WindowDragger::SyncPlace() { CurrentWindowOrigin(window_); }

void WindowDragger::AddHandle(QWidget* handle) { handle->installEventFilter(this); }

bool WindowDragger::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Show:
        // The window manager places the window once it is mapped.
        QTimer::singleShot(250, this, [this] { SyncPlace(); });
        break;
      case QEvent::WindowActivate:
      case QEvent::Enter:
        SyncPlace();
        break;
      default:
        break;
    }
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      if (e->button() != Qt::LeftButton && e->button() != Qt::MiddleButton) return false;
      auto* handle = qobject_cast<QWidget*>(watched);
      if (handle && !handle->isEnabled()) return false;
      ++movesStarted_;
      SyncPlace();
      manual_ = !StartSystemMove(window_->windowHandle());
      grabOffset_ = e->globalPosition().toPoint() - window_->pos();
      return true;
    }
    case QEvent::MouseMove:
      if (manual_) {
        auto* e = static_cast<QMouseEvent*>(event);
        window_->move(e->globalPosition().toPoint() - grabOffset_);
        return true;
      }
      return false;
    case QEvent::MouseButtonRelease:
      manual_ = false;
      SyncPlace();
      return false;
    default:
      return false;
  }
}

TVornButton* MakePictureButton(QWidget* parent, const char* picture, int x, int y) {
  auto* b = new TVornButton(parent);
  b->SetPicture(QString(":/pictures/") + picture);
  b->move(x, y);
  return b;
}

BorderlessParts MakeBorderless(QWidget* window, const QString& title, QSize size, const char* picture) {
  BorderlessParts parts;
  window->setWindowTitle(title);
  window->setFixedSize(size);
  window->setStyleSheet(SkinStyleSheet());
  window->setFont(SkinFont(11));
  parts.Back = new TVornImage(window);
  parts.Back->SetPicture(QString(":/pictures/") + picture);
  parts.Back->setGeometry(QRect(QPoint(0, 0), size));
  parts.Back->setCursor(Qt::ArrowCursor);
  window->setMask(RoundedRegion(size.width(), size.height()));
  parts.Dragger = new WindowDragger(window);
  parts.Dragger->AddHandle(parts.Back);
  return parts;
}

}  // namespace tess
