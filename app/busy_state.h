// The busy state and the conversion lock: a window's direct child controls
// are disabled while a long operation runs and given back exactly the
// states they had. Every use saves into storage of its own, so two uses can
// never overwrite each other's saved states, and the states come back also
// when the work in between throws.
#pragma once

#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

namespace tess {

class ControlStates {
 public:
  // Saves the enabled state of each direct child widget of window that is
  // not left alone (labels too unless leaveLabels) and disables it.
  void SaveAndDisable(QWidget* window, const std::vector<QWidget*>& leftAlone, bool leaveLabels);
  // Gives the saved states back to exactly the controls saved; clears.
  void Restore();
  bool Saved() const { return !saved_.empty(); }
  const std::vector<std::pair<QPointer<QWidget>, bool>>& Entries() const { return saved_; }

 private:
  std::vector<std::pair<QPointer<QWidget>, bool>> saved_;
};

// EnterBusyState on construction, LeaveBusyState on destruction: busy
// cursor, controls disabled, the busy window shown over the window.
// Pending events are handled only while the controls are disabled, so no
// click can start a second operation meanwhile.
class BusyScope {
 public:
  BusyScope(QWidget* window, std::vector<QWidget*> leftAlone, bool leaveLabels = true);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

  // How many busy scopes are open now (the main window defers closing).
  static int Depth();

 private:
  QPointer<QWidget> window_;
  ControlStates states_;
};

}  // namespace tess
