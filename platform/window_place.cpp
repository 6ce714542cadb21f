#include "platform/window_place.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>

#if TESS_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace tess::platform {

std::optional<QPoint> WindowSystemOrigin(const QWindow* window) {
#if TESS_HAVE_XCB
  if (!window || !window->handle() || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // Until the window manager has mapped the window in its place, the
  // window sits at the corner of a frame or of the screen.
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
  const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  if (!viewable) return std::nullopt;
  xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  if (!geo) return std::nullopt;
  const xcb_window_t root = geo->root;
  std::free(geo);
  xcb_translate_coordinates_reply_t* at =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
  if (!at) return std::nullopt;
  const QPoint origin(at->dst_x, at->dst_y);
  std::free(at);
  return origin;
#else
  (void)window;
  return std::nullopt;
#endif
}

}  // namespace tess::platform
