/*
 * Builds the frameless about box from a background picture, two captions and two underlined
 * address labels, and hands an address to platform::OpenUrl when its label is clicked. A QLabel
 * has no click signal, so one event filter watches both labels and passes the clicked one back to
 * the box. The close button ends the dialog as accepted.
 */
#include "app/about_window.h"

#include <QEvent>
#include <QLabel>

#include "app/forms.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"
#include "platform/shell.h"

namespace tess {

namespace {
constexpr const char* kHomePage = "https://www.tessaline.example.org/";
constexpr const char* kProductInfoPage = "https://www.tessaline.example.org/tessaline/";

QLabel* LinkLabel(QWidget* parent, const char* address, int x, int y) {
  auto* l = new QLabel(QString::fromLatin1(address), parent);
  QFont f = SkinFont(13);
  f.setUnderline(true);
  l->setFont(f);
  l->setStyleSheet(QStringLiteral("color: #1d64c4; background: transparent;"));
  l->setCursor(Qt::PointingHandCursor);
  l->move(x, y);
  // Sized after the font is set, so that the label, and with it the area that takes clicks, fits
  // the underlined text.
  l->adjustSize();
  return l;
}

// A label that reports clicks to the about box.
class ClickFilter : public QObject {
 public:
  ClickFilter(TForm_about* box) : QObject(box), box_(box) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    // The cast holds because the filter is installed on QLabels only. Returning false below lets
    // the label handle the event too.
    if (e->type() == QEvent::MouseButtonRelease) box_->Label5Click(static_cast<QLabel*>(o));
    return false;
  }

 private:
  TForm_about* box_;
};
}  // namespace

TForm_about::TForm_about(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  const BorderlessParts parts =
      MakeBorderless(this, QStringLiteral("About Tessaline"), {431, 267}, "about_back.png");
  MAIN_BACK = parts.Back;
  Dragger = parts.Dragger;

  ver = new QLabel(QString::fromLatin1(kProgramVersion), this);
  ver->move(262, 78);
  ver->hide();
  Label2 = new QLabel(QStringLiteral("HomePage:"), this);
  Label2->setFont(SkinFont(11));
  Label2->move(10, 203);
  Label5 = LinkLabel(this, kHomePage, 75, 201);
  Label1 = new QLabel(QStringLiteral("Product Info:"), this);
  Label1->setFont(SkinFont(11));
  Label1->move(10, 222);
  Label3 = LinkLabel(this, kProductInfoPage, 75, 220);
  auto* clicks = new ClickFilter(this);
  Label5->installEventFilter(clicks);
  Label3->installEventFilter(clicks);

  sys_max = MakePictureButton(this, "btn_about_close.png", 388, 4);
  connect(sys_max, &TVornButton::clicked, this, &TForm_about::sys_maxClick);
}

// The shown text is itself the address opened, so changing a link's caption changes its target.
void TForm_about::Label5Click(QLabel* label) { platform::OpenUrl(label->text()); }

}  // namespace tess
