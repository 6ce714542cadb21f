/*
 * Asks the X server itself where widgets' windows are and how they are stacked, and drives the
 * mouse and window manager from outside the program. The queries go over Qt's own xcb connection
 * and wait for each reply; the mouse is moved by running xdotool. Positions are in root window
 * coordinates, so a point from ServerPoint can go straight to ClickMouse or DragMouse. Input and
 * close requests take effect later, through the event loop, so callers wait for the result.
 */
#include "tests/wm/x_server.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace tess::test {

namespace {

// Null when Qt does not run on X11. Qt owns the connection, so it must not be closed here.
xcb_connection_t* Connection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The client area without the manager's frame; an empty rectangle at 0,0 when the server gives no
// answer.
QRect ServerGeometry(const QWidget* w) {
  xcb_connection_t* c = Connection();
  if (!c || !w) return {};
  const auto win = static_cast<xcb_window_t>(w->window()->winId());
  xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
  if (!geo) return {};
  // A framed window's own x and y are relative to its frame, so its corner is translated to the
  // root instead.
  xcb_translate_coordinates_reply_t* at =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, geo->root, 0, 0), nullptr);
  QRect r;
  if (at) r = QRect(at->dst_x, at->dst_y, geo->width, geo->height);
  std::free(at);
  std::free(geo);
  return r;
}

// The child of the root window that holds w: the window manager's frame
// around it, or w itself when it has none.
xcb_window_t TopOf(const QWidget* w, xcb_window_t* rootOut = nullptr) {
  xcb_connection_t* c = Connection();
  auto win = static_cast<xcb_window_t>(w->window()->winId());
  for (;;) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, win), nullptr);
    if (!tree) return 0;
    const bool top = tree->parent == tree->root;
    const xcb_window_t parent = tree->parent;
    if (rootOut) *rootOut = tree->root;
    std::free(tree);
    if (top) return win;
    win = parent;
  }
}

// The window from TopOf is a child of the root, so its x and y need no translation. X leaves the
// border out of the size: 400 wide with a border of 1 gives 402.
QRect ServerFrameGeometry(const QWidget* w) {
  xcb_connection_t* c = Connection();
  if (!c || !w) return {};
  const xcb_window_t win = TopOf(w);
  if (!win) return {};
  xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
  if (!geo) return {};
  const QRect r(geo->x, geo->y, geo->width + 2 * geo->border_width, geo->height + 2 * geo->border_width);
  std::free(geo);
  return r;
}

bool Xdotool(const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral("xdotool"), args);
  return p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

QPoint ServerOrigin(const QWidget* w) { return ServerGeometry(w).topLeft(); }

// Qt supplies only the offset inside the window, so a stale record of the window's place cannot
// shift the point.
QPoint ServerPoint(const QWidget* w, QPoint local) { return ServerOrigin(w) + w->mapTo(w->window(), local); }

QRect ServerRect(const QWidget* w) { return ServerGeometry(w); }

QRect ServerFrameRect(const QWidget* w) { return ServerFrameGeometry(w); }

// The server lists children from bottom to top, so a higher index is nearer the user. Unmapped
// windows are listed too; -1 means no answer.
int StackingIndex(const QWidget* w) {
  xcb_connection_t* c = Connection();
  if (!c || !w) return -1;
  xcb_window_t root = 0;
  const xcb_window_t top = TopOf(w, &root);
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  if (!tree) return -1;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  int index = -1;
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
    if (children[i] == top) index = i;
  std::free(tree);
  return index;
}

void Settle(int ms) { QTest::qWait(ms); }

bool DragMouse(QPoint from, QPoint to) {
  auto xy = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
  if (!Xdotool(QStringList{"mousemove"} + xy(from))) return false;
  Settle(50);
  if (!Xdotool({"mousedown", "1"})) return false;
  Settle(100);
  constexpr int kSteps = 5;
  for (int i = 1; i <= kSteps; ++i) {
    // Multiplied before dividing, so the last step lands exactly on the target: a drag by 110,60
    // passes 22,12 first.
    if (!Xdotool(QStringList{"mousemove"} + xy(from + (to - from) * i / kSteps))) return false;
    Settle(40);
  }
  Settle(100);
  return Xdotool({"mouseup", "1"});
}

bool ClickMouse(QPoint at) {
  auto xy = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
  if (!Xdotool(QStringList{"mousemove"} + xy(at))) return false;
  Settle(50);
  return Xdotool({"click", "1"});
}

bool CloseByWindowManager(const QWidget* w) {
  xcb_connection_t* c = Connection();
  if (!c || !w) return false;
  xcb_window_t root = 0;
  if (!TopOf(w, &root)) return false;
  const char name[] = "_NET_CLOSE_WINDOW";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  if (!atom) return false;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = static_cast<xcb_window_t>(w->window()->winId());
  message.type = atom->atom;
  message.data.data32[0] = XCB_CURRENT_TIME;
  message.data.data32[1] = 2;  // from a pager: the user's own request
  std::free(atom);
  // Sent to the root with these masks, the message reaches the window manager, not the window.
  xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
  // No reply is awaited that would push the request out of xcb's buffer. True means sent, not
  // closed.
  xcb_flush(c);
  return true;
}

}  // namespace tess::test
