/*
 * Turns filter texts into label and pattern pairs, puts them into Qt's widget file dialog with
 * their labels unchanged, and asks for folders. The filter functions work on the dialog's own
 * combo box, so SetFileFilters has to run before SelectedFileFilter can report a position in the
 * same list.
 */
#include "app/file_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>

namespace tess {

std::vector<FileFilter> ParseFileFilters(const QString& text) {
  std::vector<FileFilter> filters;
  const QStringList parts = text.split(QLatin1Char('|'));
  // Steps over label and pattern pairs: "A|*.a;*.b|C" splits into three parts and gives A with two
  // patterns, then C with "*". An empty text still gives one filter, with an empty label and "*".
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    FileFilter f;
    f.Label = parts[i];
    if (i + 1 < parts.size())
      for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) f.Patterns << p.trimmed();
    if (f.Patterns.isEmpty()) f.Patterns << QStringLiteral("*");
    filters.push_back(f);
  }
  return filters;
}

namespace {

// The list of Qt's combo box, where the dialog shows its filters.
QComboBox* FilterList(const QFileDialog& dialog) {
  // Found by the object name Qt gives it; null when the dialog has no such child, which both
  // callers check.
  return dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

}  // namespace

void SetFileFilters(QFileDialog& dialog, const std::vector<FileFilter>& filters, int selected) {
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  QStringList qtFilters;
  for (const FileFilter& f : filters) {
    QStringList patterns;
    // Qt would match "*.*" only against names containing a point; "*" takes them all.
    for (const QString& p : f.Patterns) patterns << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
    qtFilters << f.Label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  dialog.setNameFilters(qtFilters);
  // Qt finds the entry by its text, so this must come before the texts are replaced below. An
  // index out of range leaves Qt's own choice.
  if (selected >= 0 && selected < qtFilters.size()) dialog.selectNameFilter(qtFilters[selected]);
  // Qt shows each label with its blanks folded; the filters it applies go by
  // position, so the shown texts can be the labels as written.
  if (QComboBox* list = FilterList(dialog))
    for (int i = 0; i < list->count() && i < static_cast<int>(filters.size()); ++i)
      list->setItemText(i, filters[static_cast<size_t>(i)].Label);
}

int SelectedFileFilter(const QFileDialog& dialog) {
  const QComboBox* list = FilterList(dialog);
  return list ? list->currentIndex() : -1;
}

QString ChooseFolderDialog(QWidget* parent, const FolderRequest& request) {
  QFileDialog dialog(parent, request.Caption, request.Start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // Adds to the filter in force, so that the kinds of entry already listed stay listed.
  if (request.ShowHidden) dialog.setFilter(dialog.filter() | QDir::Hidden);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

}  // namespace tess
