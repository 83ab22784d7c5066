#include "app/save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <algorithm>
#include <functional>

namespace {

// Qt reads the patterns from the last parentheses of a filter's text.
QString FilterText(const SaveFileFilter& filter) {
  const QString named = QStringLiteral("(") + filter.pattern + QStringLiteral(")");
  return filter.text.endsWith(named) ? filter.text : filter.text + QStringLiteral(" ") + named;
}

// A save dialog that gives a name typed without extension the chosen type's before it looks for
// an existing file, so its overwrite question sees the name that is really written.
class CTypedSaveDialog : public QFileDialog {
public:
  CTypedSaveDialog(QWidget* parent, const QString& caption, std::function<QString(const QString&)> extensionOfFilter)
      : QFileDialog(parent, caption), extensionOfFilter_(std::move(extensionOfFilter)) {}

  void accept() override {
    setDefaultSuffix(extensionOfFilter_(selectedNameFilter()));
    QFileDialog::accept();
  }

private:
  std::function<QString(const QString&)> extensionOfFilter_;
};

}  // namespace

QString WithDefaultExtension(const QString& path, const QString& extension) {
  if (extension.isEmpty() || path.isEmpty()) return path;
  const QString name = QFileInfo(path).fileName();
  // "name." has an extension, an empty one: it is left as typed.
  if (name.contains(QLatin1Char('.'))) return path;
  return path + QStringLiteral(".") + extension;
}

std::optional<SaveFileChoice> AskSaveFileName(QWidget* parent, const QString& caption, const QString& initialName,
                                              const std::vector<SaveFileFilter>& filters) {
  QStringList texts;
  for (const SaveFileFilter& filter : filters) texts << FilterText(filter);
  const auto filterIndex = [&](const QString& text) { return std::max(0, static_cast<int>(texts.indexOf(text))); };
  const auto extensionOf = [&](int index) {
    return index < static_cast<int>(filters.size()) ? filters[index].extension : QString();
  };
  CTypedSaveDialog dialog(parent, caption, [&](const QString& text) { return extensionOf(filterIndex(text)); });
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(texts);
  if (!initialName.isEmpty()) dialog.selectFile(initialName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  SaveFileChoice choice;
  choice.filter = filterIndex(dialog.selectedNameFilter());
  // A dialog of the platform's own may not have appended it.
  choice.path = WithDefaultExtension(dialog.selectedFiles().constFirst(), extensionOf(choice.filter));
  return choice;
}
