// The file and folder dialogs of the main window over Qt's own dialog.
//
// Filter lists are written as the program's texts give them: labels and
// patterns alternating, separated by "|" ("ISO Files(*.iso)|*.iso|All
// Files(*.*)|*.*"). The list shows each label exactly as written and nothing
// more: Qt would add the patterns again ("AVI *.avi;*.avs (*.avi *.avs)")
// and fold runs of blanks in a label into one.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QFileDialog;
class QWidget;

namespace tess {

struct FileFilter {
  QString Label;         // shown as written
  QStringList Patterns;  // "*.*" matches every name, as it did where the texts come from
};

// "label|patterns|label|patterns..."; patterns separated by ";". A label
// without patterns gets "*".
std::vector<FileFilter> ParseFileFilters(const QString& text);

// Qt's widget dialog (the labels can only be kept exact there), the filters
// set and `selected` (from 0) chosen.
void SetFileFilters(QFileDialog& dialog, const std::vector<FileFilter>& filters, int selected);

// The filter left chosen in the dialog, from 0; -1 when it has none.
int SelectedFileFilter(const QFileDialog& dialog);

// A folder dialog of the main window: its caption, the folder it opens on,
// and whether folders whose names start with a dot are listed.
struct FolderRequest {
  QString Caption;
  QString Start;
  bool ShowHidden = false;
};

// Shows the folder dialog; the chosen folder, empty when cancelled.
QString ChooseFolderDialog(QWidget* parent, const FolderRequest& request);

}  // namespace tess
