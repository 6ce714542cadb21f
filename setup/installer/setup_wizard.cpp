// The wizard's window and its eight pages, with the texts they show.
#include "setup/installer/setup_wizard.h"

#include <QFrame>
#include <QStyle>

namespace tess::setup::installer {

namespace {

// The client area in pixels. The buttons are 23 high, so their row ends at 349 and leaves 13
// pixels below it; the rule that AddPage draws lies above them at 312.
constexpr int kWidth = 496;
constexpr int kHeight = 362;
constexpr int kButtonY = 326;

// Converted with fromLatin1 when the licence page is built, so the text must stay within Latin-1;
// a UTF-8 character would show up as several wrong ones.
constexpr const char* kLicence =
    "END-USER LICENSE AGREEMENT FOR QUELLMARK TESSALINE\n\n"
    "Please read this agreement carefully before installing the software. By installing, "
    "copying or otherwise using Quellmark Tessaline (\"the software\") you agree to be bound "
    "by its terms. If you do not agree, do not install or use the software.\n\n"
    "1. GRANT OF LICENSE. Quellmark Soft grants you the right to install and use one copy of "
    "the software on your computer.\n\n"
    "2. COPYRIGHT. The software is owned by Quellmark Soft and protected by copyright law. You "
    "may not remove any notice of ownership from it.\n\n"
    "3. RESTRICTIONS. You may not rent, lease or sell the software, nor reverse engineer, "
    "decompile or disassemble it, except as the law expressly permits.\n\n"
    "4. YOUR MATERIAL. You are responsible for having the right to copy and convert the discs "
    "and files you use the software with.\n\n"
    "5. NO WARRANTY. The software is provided \"as is\", without warranty of any kind. In no "
    "event shall Quellmark Soft be liable for any damages arising from the use of the "
    "software.\n";

// A page with the side picture: the welcome and finish pages.
QWidget* SidePicturePage(QWidget* page) {
  // The page is the parent and deletes the label. The height of 312 ends the picture exactly at
  // the rule, and the texts of both pages start at x = 176, 12 pixels to its right.
  auto* picture = new QLabel(page);
  picture->setPixmap(SidePicture());
  picture->setGeometry(0, 0, 164, 312);
  return picture;
}

}  // namespace

// payload is kept as a pointer and not owned, so it must outlive the window. BuildPages has to run
// before FormCreate, because showing a page needs PageControl1, which BuildPages creates.
TForm1::TForm1(WizardServices services, const Payload* payload, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), payload_(payload) {
  SetUpToolWindow(this, kCaption, kWidth, kHeight, Qt::white);
  BuildPages();
  FormCreate();
}

void TForm1::FormCreate() { ShowPage(0); }

// Creates page index with its background, optional header and rule, and returns it for the caller
// to fill. Call it in ascending order from 0: insertWidget appends when the index lies past the
// end, so a page added too early would get another number than the one AddButtons and ShowPage
// use.
QWidget* TForm1::AddPage(int index, const QString& title, const QString& subtitle) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page%1").arg(index));
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  // The first and last pages are white like the window, the ones between grey. The colour shows
  // because the page fills its own background.
  pal.setColor(QPalette::Window, index == 0 || index == 7 ? Qt::white : QColor(240, 240, 240));
  page->setPalette(pal);
  // Pages 0 and 7 pass an empty title and so get no header, which leaves the room for the side
  // picture.
  if (!title.isEmpty()) MakePageHeader(page, kWidth, title, subtitle);
  // The rule above the buttons.
  auto* rule = new QFrame(page);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setGeometry(0, 312, kWidth, 2);
  // The stack becomes the page's parent here; until then the page has none.
  PageControl1->insertWidget(index, page);
  return page;
}

// Adds the button row to a page that AddPage has already inserted. A button that is left out keeps
// its null pointer in the arrays, so only connect or enable those asked for: page 6 has just
// Cancel, page 7 just Finish.
void TForm1::AddButtons(int index, const QString& next, bool back, bool cancel) {
  QWidget* page = PageControl1->widget(index);
  if (back) {
    BackButton[index] = new QPushButton(QStringLiteral("< Back"), page);
    BackButton[index]->setGeometry(245, kButtonY, 75, 23);
  }
  if (!next.isEmpty()) {
    NextButton[index] = new QPushButton(next, page);
    // Back ends at 245 + 75 = 320, where Next begins; Cancel follows at 405 after a gap of 10.
    // Without Cancel, the next button takes that last place.
    NextButton[index]->setGeometry(cancel ? 320 : 405, kButtonY, 75, 23);
    NextButton[index]->setDefault(true);
  }
  if (cancel) {
    CancelButton[index] = new QPushButton(QStringLiteral("Cancel"), page);
    CancelButton[index]->setGeometry(405, kButtonY, 75, 23);
  }
}

// Builds the eight pages in order and connects their controls. Start values are set without
// running the click handlers, since those are connected to clicked, which setChecked does not
// emit. Any state that depends on a start value must therefore be set here as well.
void TForm1::BuildPages() {
  PageControl1 = new QStackedWidget(this);
  PageControl1->setGeometry(0, 0, kWidth, kHeight);

  // 0 welcome
  QWidget* p = AddPage(0, QString(), QString());
  SidePicturePage(p);
  MakeLabel(p, QStringLiteral("Welcome to the Quellmark Tessaline"), 176, 16, 12, true);
  MakeLabel(p, QStringLiteral("Setup Wizard"), 176, 40, 12, true);
  // Sentences are broken by hand into labels 16 pixels apart, here at 84 and 100, so a change of
  // wording may mean moving the break.
  MakeLabel(p, QStringLiteral("This will install Quellmark Tessaline 2.0 on your "), 176, 84);
  MakeLabel(p, QStringLiteral("computer. Click Next to continue,or Cancel to exit Setup."), 176, 100);
  AddButtons(0, QStringLiteral("Next >"), false, true);
  connect(NextButton[0], &QPushButton::clicked, this, &TForm1::Button1Click);
  // Cancel handlers are partly shared: Button2Click serves pages 0 and 1, Button4Click pages 2 and
  // 3, while pages 4, 5 and 6 have Button8Click, Button11Click and Button14Click.
  connect(CancelButton[0], &QPushButton::clicked, this, &TForm1::Button2Click);

  // 1 licence
  p = AddPage(1, QStringLiteral("License Agreement"),
              QStringLiteral("Please read the following important information before continuing."));
  MakeLabel(p, QStringLiteral("Please read the following License Agreement. You must accept the terms of this"), 24, 68);
  MakeLabel(p, QStringLiteral("agreement before continuing with the installation."), 24, 84);
  Memo1 = new QPlainTextEdit(QString::fromLatin1(kLicence), p);
  // Read-only text can still be scrolled and selected, unlike that of a disabled box.
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setGeometry(24, 104, 448, 150);
  RadioButton1 = new QRadioButton(QStringLiteral("I accept the agreement"), p);
  RadioButton1->setGeometry(24, 262, 300, 18);
  RadioButton2 = new QRadioButton(QStringLiteral("I do not accept the agreement"), p);
  RadioButton2->setGeometry(24, 284, 300, 18);
  // Declining is the start choice. Both radio buttons share the page as parent, which makes them
  // exclude each other.
  RadioButton2->setChecked(true);
  AddButtons(1, QStringLiteral("Next >"), true, true);
  // Matches the start choice above: setChecked runs no handler, so Next has to be disabled here.
  NextButton[1]->setEnabled(false);
  connect(RadioButton1, &QRadioButton::clicked, this, &TForm1::RadioButton1Click);
  connect(RadioButton2, &QRadioButton::clicked, this, &TForm1::RadioButton2Click);
  connect(BackButton[1], &QPushButton::clicked, this, &TForm1::Button17Click);
  connect(NextButton[1], &QPushButton::clicked, this, &TForm1::Button13Click);
  connect(CancelButton[1], &QPushButton::clicked, this, &TForm1::Button2Click);

  // 2 destination
  p = AddPage(2, QStringLiteral("Select Destination Location"),
              QStringLiteral("Where should Quellmark Tessaline be install?"));
  auto* folderIcon = new QLabel(p);
  folderIcon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(24, 24));
  folderIcon->setGeometry(24, 70, 24, 24);
  MakeLabel(p, QStringLiteral("Setup will install Quellmark Tessaline into the following folder."), 56, 76);
  MakeLabel(p, QStringLiteral("To continue,click Next,If you would like to select a different folder,click Browse."), 24, 108);
  // The text is given before textChanged is connected, so this start value does not run
  // Edit1Change.
  Edit1 = new QLineEdit(QStringLiteral("/opt/Quellmark Soft"), p);
  Edit1->setGeometry(24, 132, 360, 21);
  Button5 = new QPushButton(QStringLiteral("Browse..."), p);
  Button5->setGeometry(396, 131, 75, 23);
  // Starts with the bare prefix. The fixed width leaves room for a longer text, ending at 24 + 440
  // = 464 inside the 496-pixel window.
  FreeSpaceLabel = MakeLabel(p, QStringLiteral("Space available:"), 24, 272);
  FreeSpaceLabel->setFixedWidth(440);
  MakeLabel(p, QStringLiteral("The program requires at least 15 MB of disk space."), 24, 290);
  AddButtons(2, QStringLiteral("Next >"), true, true);
  // textChanged also fires for setText, so a folder entered by code runs Edit1Change just as
  // typing does.
  connect(Edit1, &QLineEdit::textChanged, this, &TForm1::Edit1Change);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(BackButton[2], &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(NextButton[2], &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(CancelButton[2], &QPushButton::clicked, this, &TForm1::Button4Click);

  // 3 Start menu
  p = AddPage(3, QStringLiteral("Choose Start Menu Folder"),
              QStringLiteral("Choose a Start Menu folder for the Quellmark Tessaline shortcuts."));
  MakeLabel(p, QStringLiteral("Select the Start Menu folder in which you would like to create the program's shortcuts. You"), 24, 68);
  MakeLabel(p, QStringLiteral("can also enter a name to create a new folder."), 24, 84);
  // No signal of this box is connected here, so a typed name takes effect only when the box is
  // read.
  Edit2 = new QLineEdit(QStringLiteral("Quellmark Tessaline"), p);
  Edit2->setGeometry(24, 106, 448, 21);
  // Created empty; BuildPages adds no items.
  ListBox3 = new QListWidget(p);
  ListBox3->setGeometry(24, 132, 448, 150);
  CheckBox4 = new QCheckBox(QStringLiteral("Do not create shortcuts"), p);
  CheckBox4->setGeometry(24, 288, 300, 18);
  AddButtons(3, QStringLiteral("Next >"), true, true);
  // itemClicked passes the item, but the handler takes no argument and Qt drops it, so the handler
  // has to ask the list itself.
  connect(ListBox3, &QListWidget::itemClicked, this, &TForm1::ListBox3Click);
  connect(CheckBox4, &QCheckBox::clicked, this, &TForm1::CheckBox4Click);
  connect(BackButton[3], &QPushButton::clicked, this, &TForm1::Button18Click);
  connect(NextButton[3], &QPushButton::clicked, this, &TForm1::Button21Click);
  connect(CancelButton[3], &QPushButton::clicked, this, &TForm1::Button4Click);

  // 4 tasks
  p = AddPage(4, QStringLiteral("Select Additional Tasks"),
              QStringLiteral("which additional tasks should be performed?"));
  MakeLabel(p, QStringLiteral("Select the additional tasks you would like setup to perform while installing Quellmark Tessaline"), 24, 68);
  MakeLabel(p, QStringLiteral(", then click Next."), 24, 84);
  MakeLabel(p, QStringLiteral("Additional icons:"), 24, 112);
  DesktopIconCheck = new QCheckBox(QStringLiteral("Create a desktop icon"), p);
  DesktopIconCheck->setGeometry(40, 132, 300, 18);
  // Agrees with the default of InstallChoices::DesktopIcon; change both together.
  DesktopIconCheck->setChecked(true);
  AddButtons(4, QStringLiteral("Next >"), true, true);
  connect(BackButton[4], &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(NextButton[4], &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(CancelButton[4], &QPushButton::clicked, this, &TForm1::Button8Click);

  // 5 ready
  p = AddPage(5, QStringLiteral("Ready to install"),
              QStringLiteral("Setup now ready to begin installing Quellmark Tessaline on your computer."));
  MakeLabel(p, QStringLiteral("Click install to continue with the installation,or click Back if you want to review or"), 24, 68);
  MakeLabel(p, QStringLiteral("change any settings."), 24, 84);
  // The labels below are children of the frame and placed relative to it: (8, 8) in the frame is
  // (32, 114) on the page.
  auto* frame = new QFrame(p);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setGeometry(24, 106, 448, 196);
  frame->setAutoFillBackground(true);
  QPalette white = frame->palette();
  white.setColor(QPalette::Window, Qt::white);
  frame->setPalette(white);
  MakeLabel(frame, QStringLiteral("Destination location:"), 8, 8);
  // Starts empty; the fixed width keeps a text set later from being limited to the size of an
  // empty label.
  ReadyDestination = MakeLabel(frame, QString(), 24, 26);
  ReadyDestination->setFixedWidth(410);
  MakeLabel(frame, QStringLiteral("Start Menu folder:"), 8, 52);
  ReadyMenuFolder = MakeLabel(frame, QString(), 24, 70);
  ReadyMenuFolder->setFixedWidth(410);
  MakeLabel(frame, QStringLiteral("Additional tasks:"), 8, 96);
  MakeLabel(frame, QStringLiteral("Additional icons:"), 24, 114);
  // Has its full text from the start, unlike the two labels above, so it can stand for the task
  // simply by being shown or hidden.
  ReadyDesktopIcon = MakeLabel(frame, QStringLiteral("Create a desktop icon"), 40, 132);
  AddButtons(5, QStringLiteral("Install"), true, true);
  connect(BackButton[5], &QPushButton::clicked, this, &TForm1::Button12Click);
  // On this page the entry in NextButton is the Install button.
  connect(NextButton[5], &QPushButton::clicked, this, &TForm1::Button9Click);
  connect(CancelButton[5], &QPushButton::clicked, this, &TForm1::Button11Click);

  // 6 installing
  p = AddPage(6, QStringLiteral("Installing"),
              QStringLiteral("Please wait while Setup installs Quellmark Tessaline on your Computer."));
  MakeLabel(p, QStringLiteral("Extracting files..."), 24, 76);
  InstallingPath = MakeLabel(p, QString(), 24, 96);
  InstallingPath->setFixedWidth(448);
  // No range is set here, so Qt's default of 0 to 100 holds until other code sets one.
  ProgressBar1 = new QProgressBar(p);
  ProgressBar1->setGeometry(24, 118, 448, 18);
  ProgressBar1->setTextVisible(false);
  // With neither Back nor Next, no button connected here leads onwards; leaving this page for the
  // last one is up to code.
  AddButtons(6, QString(), false, true);
  connect(CancelButton[6], &QPushButton::clicked, this, &TForm1::Button14Click);

  // 7 finish
  p = AddPage(7, QString(), QString());
  SidePicturePage(p);
  MakeLabel(p, QStringLiteral("Completing the Quellmark Tessaline"), 176, 16, 12, true);
  MakeLabel(p, QStringLiteral("Setup Wizard."), 176, 40, 12, true);
  MakeLabel(p, QStringLiteral("Setup has finished installing Quellmark Tessaline on "), 176, 84);
  MakeLabel(p, QStringLiteral("your computer.The application may be launched by selecting "), 176, 100);
  MakeLabel(p, QStringLiteral("the installed icon."), 176, 116);
  MakeLabel(p, QStringLiteral("Click Finish to exit Setup"), 176, 148);
  LaunchCheck = new QCheckBox(QStringLiteral("Launch Quellmark Tessaline"), p);
  LaunchCheck->setGeometry(176, 180, 300, 18);
  LaunchCheck->setChecked(true);
  // Finish is the only button, as there is nothing left to cancel or go back to.
  AddButtons(7, QStringLiteral("Finish"), false, false);
  connect(NextButton[7], &QPushButton::clicked, this, &TForm1::Button15Click);
}

}  // namespace tess::setup::installer
