// Where the window system has a top-level window at this moment. Under a
// window manager a frameless window's place is the manager's: it moves the
// window (placing it at a showing, during a drag by the background) and Qt
// hears of it late or, after a hide and show, not at all.
#pragma once

#include <QPoint>
#include <optional>

class QWindow;

namespace tess::platform {

// The window's top-left corner on the screen as the X server has it now;
// empty while the window is not shown, or where the platform cannot say
// (offscreen, Wayland): Qt's own record is all there is.
std::optional<QPoint> WindowSystemOrigin(const QWindow* window);

}  // namespace tess::platform
