// Tform_updata: the "Update" dialog that downloads a new version.
#pragma once

#include <QDialog>

namespace tess {

class Tform_updata : public QDialog {
  Q_OBJECT
 public:
  explicit Tform_updata(QWidget* parent = nullptr);
};

}  // namespace tess
