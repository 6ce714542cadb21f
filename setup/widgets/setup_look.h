// The look of the setup tools' windows: ordinary fixed-size windows on white,
// a header band with a bold title, a line below it and a 32 x 32 icon at the
// top right, a grey body; the welcome and finish pages a side picture. The
// pictures are drawn here, so the programs carry no picture files.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace tess::setup {

// An ordinary fixed-size window: title bar with the system menu and the
// minimise button, the page font, the given background.
void SetUpToolWindow(QWidget* window, const QString& caption, int width, int height,
                     const QColor& background);

// The texts' font ("MS Sans Serif" where it exists, a sans-serif else).
QFont PageFont(int pointSize = 8, bool bold = false);

// The header band across the top of a page: white, bold title at (16, 8),
// subtitle at (24, 24), icon at the right; 58 pixels high.
QWidget* MakePageHeader(QWidget* parent, int width, const QString& title, const QString& subtitle);

// A label at a place, in the page font.
QLabel* MakeLabel(QWidget* parent, const QString& text, int x, int y, int pointSize = 8,
                  bool bold = false);

QPixmap PageIcon();      // 32 x 32
QPixmap SidePicture();   // 164 x 312

// Message boxes as the tools ask them; tests put recorders in their place.
struct SetupDialogs {
  // Yes: true.
  std::function<bool(QWidget* parent, const QString& text, const QString& caption)> AskYesNo;
  std::function<void(QWidget* parent, const QString& text, const QString& caption)> Inform;
};
SetupDialogs DefaultSetupDialogs();

// Waits ms while the window keeps repainting.
void PauseWithEvents(int ms);

}  // namespace tess::setup
