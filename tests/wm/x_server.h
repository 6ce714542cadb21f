// What the X server (and so the window manager) says of the test's windows,
// asked afresh each time, and mouse input sent through the server as a
// user's hand would send it.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace tess::test {

// The top-left corner of w's top-level window on the screen now.
QPoint ServerOrigin(const QWidget* w);
// A point of w (in w's own coordinates) on the screen now.
QPoint ServerPoint(const QWidget* w, QPoint local);
// w's top-level window on the screen now.
QRect ServerRect(const QWidget* w);
// w's top-level window with the window manager's frame around it.
QRect ServerFrameRect(const QWidget* w);
// w's top-level window (its frame) in the stacking order of the screen's
// windows, higher over lower; -1 when not found.
int StackingIndex(const QWidget* w);
// Lets the window manager and the program answer each other's requests.
void Settle(int ms = 150);
// Presses the left button at `from`, moves in steps to `to` and releases
// (xdotool); false when the tool fails.
bool DragMouse(QPoint from, QPoint to);
// A left click at `at`.
bool ClickMouse(QPoint at);
// Asks the window manager to close w's window, as its title bar's close
// button does (the manager then sends the program its delete request).
bool CloseByWindowManager(const QWidget* w);

}  // namespace tess::test
