#include "app/update_window.h"

#include "widgets/skin.h"

namespace tess {

Tform_updata::Tform_updata(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setWindowTitle(QStringLiteral("Update"));
  setFixedSize(436, 131);
  setStyleSheet(SkinStyleSheet());
  setFont(SkinFont(11));
}

}  // namespace tess
