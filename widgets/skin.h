// The shared look of the program's windows: fonts, colours, the style
// sheet of the skinned controls, the rounded window outline and dragging a
// borderless window by its background.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <QString>
#include <functional>

class QWidget;
class QWindow;

namespace tess {

// Sizes are in pixels so that windows look the same at every DPI setting
// (8 pt of the designs = 11 px, 10 pt = 13 px).
QFont SkinFont(int pixelSize, bool bold = false);

// The style sheet of the skinned controls (edits, lists, check boxes,
// menus), shared by the main, edit and options windows.
const QString& SkinStyleSheet();

namespace skin {
inline const QColor kInk{0x2b, 0x33, 0x40};
inline const QColor kMutedInk{0x6b, 0x74, 0x82};
inline const QColor kAccent{0x2f, 0x7d, 0xd1};
inline const QColor kPanel{237, 238, 242};
}  // namespace skin

// Registers the pictures compiled into the program (a static library's
// resources need asking for); every picture control calls it.
void LoadPictureResources();

// The program folder, with a trailing "/": the folder of the running
// program file unless set otherwise (tests run from another folder).
QString ProgramFolder();
void SetProgramFolder(const QString& folder);

// The outline of a borderless window: a rectangle with 9 x 9 corner ellipses.
QRegion RoundedRegion(int width, int height);

// The window's top-left corner on the screen now, as the window system has
// it. Where that differs from Qt's record (a window manager placed or moved
// the window without Qt hearing of it), the record is brought in line by a
// move to where the window already is, so that what Qt places from it
// (drop-down lists, dialogs over the window) opens at the window too.
QPoint CurrentWindowOrigin(QWidget* window);
// A point of `control` (in its own coordinates) on the screen, from its
// window's current place: where a popup of the control opens.
QPoint ScreenPointNow(QWidget* control, QPoint local);
// From now on every message box is centred over its parent window's
// current place once the box knows its own size (Qt centres it before its
// text is laid out). Once per application; later calls do nothing.
void CentreMessageBoxesOverTheirWindows();

// Makes a borderless window draggable by the widgets it is installed on:
// a left or middle press hands the move to the window manager, or moves
// the window by hand where the platform cannot. Right presses do nothing.
// It also keeps Qt's record of the window's place in line with the window
// system's whenever the window shows, activates or is entered.
class WindowDragger : public QObject {
  Q_OBJECT
 public:
  explicit WindowDragger(QWidget* window);
  void AddHandle(QWidget* handle);

  // Replaceable for tests; returns whether the system took the move.
  std::function<bool(QWindow*)> StartSystemMove;
  int MovesStarted() const { return movesStarted_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SyncPlace();
  QWidget* window_;
  bool manual_ = false;
  QPoint grabOffset_;
  int movesStarted_ = 0;
};

class TVornButton;
class TVornImage;

// A picture button from one of the compiled-in strips (":/pictures/<name>").
TVornButton* MakePictureButton(QWidget* parent, const char* picture, int x, int y);

// Dresses a borderless window drawn from one picture: title, fixed size,
// the shared style, its background picture over the whole window, the
// rounded outline and dragging by the background.
struct BorderlessParts {
  TVornImage* Back = nullptr;
  WindowDragger* Dragger = nullptr;
};
BorderlessParts MakeBorderless(QWidget* window, const QString& title, QSize size, const char* picture);

}  // namespace tess
