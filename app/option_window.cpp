#include "app/option_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>

#include "app/core/after_action.h"
#include "app/forms.h"
#include "app/main_window.h"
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

  ComboBox1 = new QComboBox(this);
  for (const char* caption : kAfterActionCaptions) ComboBox1->addItem(QString::fromLatin1(caption));
  ComboBox1->setCurrentIndex(kAfterActionStartEntry);
  ComboBox1->setVisible(false);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
}

void TForm_option::ComboBox1Change() {
  if (Form1) Form1->CheckAfterActionItem(ComboBox1->currentIndex());
}

int TForm_option::UpdateIntervalEntry() const { return ComboBox3->currentIndex(); }
bool TForm_option::UpdateCheckEnabled() const { return update_check->isChecked(); }

void TForm_option::Button_nowClick() { ++checksRun_; }

}  // namespace tess
