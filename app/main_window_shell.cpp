// The main window's own chrome: backgrounds and dragging, minimise and
// close, expanding, the information menu, the edit and options buttons and
// the output folder row; the busy state and the conversion lock.
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QResizeEvent>
#include <algorithm>
#include <exception>

#include "app/about_window.h"
#include "edit/edit_window.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "app/option_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_button.h"
#include "widgets/vorn_image.h"

namespace tess {

namespace {
// Addresses of the information menu.
constexpr const char* kSupportMail = "mailto:support@tessaline.example.org";
constexpr const char* kProductPage = "https://www.tessaline.example.org/tessaline/";
constexpr const char* kLatestVersionPage =
    "https://www.tessaline.example.org/tessaline/check-latest-version.html";

}  // namespace

void TForm1::BuildShell() {
  setAttribute(Qt::WA_DeleteOnClose, false);
  setStyleSheet(SkinStyleSheet());
  setFont(SkinFont(11));
  setFixedSize(877, kCollapsedHeight);

  MAIN_BACK = new TVornImage(this);
  MAIN_BACK->SetPicture(QStringLiteral(":/pictures/main_back.png"));
  MAIN_BACK->setGeometry(0, 0, 877, kExpandedHeight);
  MAIN_BACK->hide();
  MAIN_DUAN = new TVornImage(this);
  MAIN_DUAN->SetPicture(QStringLiteral(":/pictures/main_duan.png"));
  MAIN_DUAN->setGeometry(0, 0, 877, kCollapsedHeight);
  Dragger = new WindowDragger(this);
  Dragger->AddHandle(MAIN_BACK);
  Dragger->AddHandle(MAIN_DUAN);

  LOGO_panel = new TVornImage(this);
  LOGO_panel->SetPicture(QStringLiteral(":/pictures/logo_panel.png"));
  LOGO_panel->hide();

  VornButton6 = MakePictureButton(this, "btn_minimize.png", 780, 1);
  CloseButton = MakePictureButton(this, "btn_close.png", 816, 1);
  Edit_button = MakePictureButton(this, "btn_edit.png", 474, 31);
  Edit_button->setEnabled(false);
  Option_button = MakePictureButton(this, "btn_options.png", 583, 31);
  VornButton4 = MakePictureButton(this, "btn_info.png", 829, 31);
  VornButton5 = MakePictureButton(this, "btn_expand.png", 8, 492);
  VornButton1 = MakePictureButton(this, "btn_folder_choose.png", 540, 439);
  VornButton2 = MakePictureButton(this, "btn_folder_open.png", 573, 439);
  VornButton6->setToolTip(QStringLiteral("Minimize"));
  CloseButton->setToolTip(QStringLiteral("Close"));
  VornButton4->setToolTip(QStringLiteral("Information"));
  VornButton5->setToolTip(QStringLiteral("More settings"));
  VornButton1->setToolTip(QStringLiteral("Choose the output folder"));
  VornButton2->setToolTip(QStringLiteral("Open the output folder"));

  Label_output = new QLabel(QStringLiteral("Output Folder:"), this);
  Label_output->setFont(SkinFont(11));
  Label_output->move(26, 443);
  Label_output->adjustSize();
  EDIT1 = new QLineEdit(this);
  EDIT1->setGeometry(96, 441, 439, 18);
  EDIT1->setReadOnly(true);
  EDIT1->setEnabled(false);
  EDIT1->setFont(SkinFont(11));
  // The label ends a few pixels before its box, as the other labels do.
  Label_output->move(std::min(Label_output->x(), EDIT1->x() - 5 - Label_output->width()), Label_output->y());

  PopupMenu_info = new QMenu(this);
  HelpContent1 = PopupMenu_info->addAction(QStringLiteral("Help Content"));
  EmailSupport1 = PopupMenu_info->addAction(QStringLiteral("Email Support"));
  ProductInfo1 = PopupMenu_info->addAction(QStringLiteral("Product Info"));
  CheckUpdate1 = PopupMenu_info->addAction(QStringLiteral("Check Latest Version"));
  PopupMenu_info->addSeparator();
  About1 = PopupMenu_info->addAction(QStringLiteral("About"));

  auto on = [this](TVornButton* b, void (TForm1::*handler)()) {
    connect(b, &TVornButton::clicked, this, [this, handler] { RunAction([&] { (this->*handler)(); }); });
  };
  on(VornButton6, &TForm1::VornButton6Click);
  on(CloseButton, &TForm1::CloseButtonClick);
  on(Edit_button, &TForm1::Edit_buttonClick);
  on(Option_button, &TForm1::Option_buttonClick);
  on(VornButton4, &TForm1::VornButton4Click);
  on(VornButton5, &TForm1::VornButton5Click);
  on(VornButton1, &TForm1::VornButton1Click);
  on(VornButton2, &TForm1::VornButton2Click);
  auto onAction = [this](QAction* a, void (TForm1::*handler)()) {
    connect(a, &QAction::triggered, this, [this, handler] { RunAction([&] { (this->*handler)(); }); });
  };
  onAction(HelpContent1, &TForm1::HelpContent1Click);
  onAction(EmailSupport1, &TForm1::EmailSupport1Click);
  onAction(ProductInfo1, &TForm1::ProductInfo1Click);
  onAction(CheckUpdate1, &TForm1::CheckUpdate1Click);
  onAction(About1, &TForm1::About1Click);
}

// Qt's isVisible() is also false for a child of a hidden window, so the answer is meaningful only
// while the main window is shown. The null test covers calls made before BuildShell.
bool TForm1::Expanded() const { return MAIN_BACK && MAIN_BACK->isVisible(); }

// The mask has a fixed pixel size. It must be rebuilt after a height change, or the part added by
// expanding would stay clipped.
void TForm1::UpdateMask() { setMask(RoundedRegion(width(), height())); }

void TForm1::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (e->oldSize().height() != e->size().height()) UpdateMask();
}

void TForm1::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Qt sends ActivationChange on losing activation too; the second test keeps the list from taking
  // focus then.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FocusList();
}

void TForm1::closeEvent(QCloseEvent* e) {
  // A close asked for during a busy operation waits until it has ended.
  if (BusyScope::Depth() > 0) {
    // The property records the request, and ignore() keeps the window open. Closed is not emitted
    // on this path, so its receivers hear only of accepted closes.
    setProperty("tessClosePending", true);
    e->ignore();
    return;
  }
  e->accept();
  emit Closed();
}

void TForm1::MAIN_BACKMouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton && button != Qt::MiddleButton) return;
  if (Dragger) Dragger->StartSystemMove(windowHandle());
}

void TForm1::VornButton6Click() { showMinimized(); }

// close() goes through closeEvent, so the button obeys the same busy rule as a close from the
// window manager.
void TForm1::CloseButtonClick() { close(); }

void TForm1::Edit_buttonClick() {
  if (!Form_EDIT) return;
  hide();
  State.EditWindowClosed = false;
  CentreOnScreen(Form_EDIT);
  Form_EDIT->exec();
  show();
  // The item's trim, crop and strengths may have changed: its row shows them.
  if (RUN_Button) RUN_Button->setEnabled(true);
  PaintBox1Paint();
  FocusList();
  emit EditWindowReturned();
}

void TForm1::Option_buttonClick() {
  if (!Form_option) return;
  CentreOnScreen(Form_option);
  Form_option->exec();
  FocusList();
}

void TForm1::VornButton4Click() {
  PopupMenu_info->popup(ScreenPointNow(VornButton4, QPoint(0, 30)));
}

void TForm1::VornButton5Click() {
  QCoreApplication::processEvents();
  // Read after the pending events, which may run other handlers, and before either picture
  // changes, because both the height and the swap depend on it. From collapsed it is false: the
  // height becomes kExpandedHeight, MAIN_DUAN hides and MAIN_BACK shows.
  const bool wasExpanded = Expanded();
  setFixedHeight(wasExpanded ? kCollapsedHeight : kExpandedHeight);
  UpdateMask();
  MAIN_DUAN->setVisible(wasExpanded);
  MAIN_BACK->setVisible(!wasExpanded);
  QCoreApplication::processEvents();
}

// A stored OutputDIR wins and is not checked for existence. The default is OutputVideo/ if that
// folder exists, else the program folder; programDir_ must end in a slash, as names are appended
// directly.
QString TForm1::OutputFolder() const {
  const QString video = programDir_ + "OutputVideo/";
  const QString def = QFileInfo(video).isDir() ? video : programDir_;
  return QString::fromStdString(Settings.ReadString("Setup", "OutputDIR", def.toStdString()));
}

void TForm1::VornButton1Click() {
  const QString start = OutputFolder();
  const FolderRequest request{QStringLiteral("Output Folder"), start, true};
  const QString chosen = Services.ChooseFolder ? Services.ChooseFolder(this, request) : QString();
  QCoreApplication::processEvents();
  if (chosen.isEmpty()) return;
  EDIT1->setText(chosen);
  Settings.WriteString("Setup", "OutputDIR", EDIT1->text().toStdString());  // may throw: shown
}

// The same opening as the after-conversion action's.
void TForm1::VornButton2Click() { OpenDestinationFolder(); }

// A desktop that cannot open something is not reported.
void TForm1::HelpContent1Click() { Services.OpenPath(programDir_ + "Help.html"); }
void TForm1::EmailSupport1Click() { Services.OpenUrl(kSupportMail); }
void TForm1::ProductInfo1Click() { Services.OpenUrl(kProductPage); }
void TForm1::CheckUpdate1Click() { Services.OpenUrl(kLatestVersionPage); }

void TForm1::About1Click() {
  if (!Form_about) return;
  CentreOnScreen(Form_about);
  Form_about->exec();
}

// Called on showing, on activation and after the options window, when the target may be unset,
// hidden or disabled; the focus then stays where it is.
void TForm1::FocusList() {
  if (FocusTarget && FocusTarget->isVisible() && FocusTarget->isEnabled())
    FocusTarget->setFocus(Qt::OtherFocusReason);
}

// The caller holds the busy state through the returned object and must keep it for the whole
// operation; dropping the result ends the scope at once. closeEvent defers closes while the depth
// is above zero.
std::unique_ptr<BusyScope> TForm1::EnterBusyState(std::vector<QWidget*> alsoLeftAlone) {
  alsoLeftAlone.push_back(MAIN_BACK);
  return std::make_unique<BusyScope>(this, std::move(alsoLeftAlone), true);
}

void TForm1::LockForConversion(std::vector<QWidget*> alsoLeftAlone) {
  // Unlike EnterBusyState, this also exempts the minimise and close buttons, so the window can
  // still be minimised or closed during a conversion.
  alsoLeftAlone.insert(alsoLeftAlone.end(), {MAIN_BACK, VornButton6, CloseButton});
  ConversionLock.SaveAndDisable(this, alsoLeftAlone, true);
}

void TForm1::UnlockAfterConversion() { ConversionLock.Restore(); }

void TForm1::ActivateFromSecondStart() {
  // A modal window (the edit window hides this one) is what the user
  // works in: bring that forward and never show a hidden main window.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
    return;
  }
  if (!isVisible()) return;
  // Raising alone does not bring back a minimised window, so it is restored first.
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
}

}  // namespace tess
