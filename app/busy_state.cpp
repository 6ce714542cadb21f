/*
 * Puts a window into a busy state for the lifetime of a scope object and undoes it in the
 * destructor. Scopes are counted in one file-wide depth. The scope that brings the depth back to 0
 * also carries out a close request left as a property on its window.
 */
#include "app/busy_state.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "app/busy_window.h"
#include "app/forms.h"

namespace tess {

namespace {
int g_depth = 0;
}

void ControlStates::SaveAndDisable(QWidget* window, const std::vector<QWidget*>& leftAlone,
                                   bool leaveLabels) {
  saved_.clear();
  if (!window) return;
  for (QObject* child : window->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Child dialogs have the window as parent too, but are windows of their own and stay enabled.
    if (!w || w->isWindow()) continue;
    if (std::find(leftAlone.begin(), leftAlone.end(), w) != leftAlone.end()) continue;
    if (leaveLabels && qobject_cast<QLabel*>(w)) continue;
    // In a nested scope on the same window this saves false, so the inner restore leaves the
    // control disabled until the outer scope ends.
    saved_.emplace_back(w, w->isEnabled());
    w->setEnabled(false);
  }
}

void ControlStates::Restore() {
  for (auto& [w, enabled] : saved_)
    if (w) w->setEnabled(enabled);
  saved_.clear();
}

BusyScope::BusyScope(QWidget* window, std::vector<QWidget*> leftAlone, bool leaveLabels)
    : window_(window) {
  ++g_depth;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  states_.SaveAndDisable(window, leftAlone, leaveLabels);
  QCoreApplication::processEvents();
  if (Form_wait) Form_wait->ShowBusy();
  QCoreApplication::processEvents();
}

BusyScope::~BusyScope() {
  QApplication::restoreOverrideCursor();
  states_.Restore();
  QCoreApplication::processEvents();
  if (Form_wait) Form_wait->close();
  --g_depth;
  // A close asked for while busy waited for this moment.
  if (g_depth == 0 && window_ && window_->property("tessClosePending").toBool()) {
    window_->setProperty("tessClosePending", false);
    // The zero timer lets this destructor and its callers finish before the window closes.
    QTimer::singleShot(0, window_.data(), [w = window_] {
      if (w) w->close();
    });
  }
}

int BusyScope::Depth() { return g_depth; }

}  // namespace tess
