// The update list "Update.dat" as the updater reads it: line 1 the program to
// start again, then one downloaded file a line, each to be copied onto its
// own path less the last character.
//
// Lines end with LF; a CR before it belongs to the line end, not to the path
// (the main program writes CR LF), so it goes before the last character does.
// Every path must lie inside the updater's own folder: the list is a plain
// file, and a line naming "/etc/..." or "../.." must not make the updater
// replace or delete anything else.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace tess::setup {

struct UpdateStep {
  QString Download;  // the file the main program fetched
  QString Target;    // the installed file it replaces
};

struct UpdateList {
  QString Program;  // full path of the program to start at the end
  std::vector<UpdateStep> Steps;
};

enum class UpdateListStatus { Ok, Empty, Refused };

struct UpdateListResult {
  UpdateListStatus Status = UpdateListStatus::Empty;
  UpdateList List;
  QString Refusal;  // the line refused and why, for the log
};

// folder: the updater's own folder (absolute). Relative paths are taken
// below it.
UpdateListResult ParseUpdateList(const QByteArray& text, const QString& folder);

}  // namespace tess::setup
