#include "app/option_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>

#include "app/widgets/skin.h"

namespace tess {

TForm_option::TForm_option(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Option"));
  setFixedSize(434, 353);
  setStyleSheet(SkinStyleSheet());
  setFont(SkinFont(11));
  auto* group = new QGroupBox(QStringLiteral("Update"), this);
  group->setGeometry(12, 240, 410, 56);
  update_check = new QCheckBox(QStringLiteral("Check for updates automatically:"), group);
  update_check->move(12, 24);
  update_check->adjustSize();
  update_check->setChecked(true);
  ComboBox3 = new QComboBox(group);
  ComboBox3->addItems({QStringLiteral("Every Day"), QStringLiteral("Every Week"),
                       QStringLiteral("Every Month")});
  ComboBox3->setCurrentIndex(1);
  ComboBox3->setGeometry(230, 21, 120, 22);
  connect(update_check, &QCheckBox::toggled, ComboBox3, &QWidget::setEnabled);
}

int TForm_option::UpdateIntervalEntry() const { return ComboBox3->currentIndex(); }
bool TForm_option::UpdateCheckEnabled() const { return update_check->isChecked(); }

void TForm_option::Button_nowClick() { ++checksRun_; }

}  // namespace tess
