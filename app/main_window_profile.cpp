// The profile bar under the item list and the profile chooser it opens: a
// panel over the upper part of the window with four tabs of profile icons
// that unfold and zoom (the sprite engine), the hovered profile's name
// below them. A click on an icon makes that profile the current one for
// every item.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <exception>

#include "app/busy_window.h"
#include "app/forms.h"
#include "app/item_list_view.h"
#include "app/main_window.h"
#include "widgets/skin.h"
#include "widgets/vorn_image.h"

namespace tess {

namespace {

// The bar picture holds its frames side by side, each as wide as the bar, so frame k is cut out at
// x = 622 * k; frame 3 starts at 1866. Changing the width here moves every cut as well.
constexpr int kBarWidth = 622, kBarHeight = 21;
constexpr int kBarFrames = 4;
constexpr int kIconWidth = 82, kIconHeight = 107;
// Fills the panel, the page and the selected tab alike, so that the selected tab reads as one
// piece with its page.
const QColor kMenuColour(237, 238, 242);
const QColor kTabHot(222, 223, 230);
const QColor kTabIdle(204, 206, 216);
const QColor kMenuLine(173, 174, 179);
// The animation's tick. The unfolding moves two pixels a tick; at the
// coarse timer resolution the chooser was drawn for, an icon takes about a
// third of a second to open, which a 1 ms tick would turn into a flash.
constexpr int kAniInterval = 15;

// The chooser's panel: a raised inner and a lowered outer bevel around the
// drawing area; a move over that border closes the chooser.
class ChooserPanel : public QWidget {
 public:
  // Qt sends moves without a pressed button only to widgets that track the mouse; without this,
  // hovering over the border would not close the chooser.
  explicit ChooserPanel(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }
  std::function<void()> OnMouseMove;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, kMenuColour);
    auto bevel = [&p](QRect b, QColor topLeft, QColor bottomRight) {
      p.setPen(topLeft);
      p.drawLine(b.topLeft(), b.topRight());
      p.drawLine(b.topLeft(), b.bottomLeft());
      p.setPen(bottomRight);
      p.drawLine(b.bottomLeft(), b.bottomRight());
      p.drawLine(b.topRight(), b.bottomRight());
    };
    bevel(r, QColor(160, 160, 160), Qt::white);                          // lowered outer
    bevel(r.adjusted(1, 1, -1, -1), Qt::white, QColor(160, 160, 160));  // raised inner
  }
  void mouseMoveEvent(QMouseEvent*) override {
    if (OnMouseMove) OnMouseMove();
  }
};

// The picture of a profile's icon; a name that is no picture of the
// program gets a plain card with the output extension, so the profile
// stays choosable.
QImage ProfileIconPicture(const TFormat& profile) {
  // Lowered first because the pattern below accepts small letters only and resource paths are case
  // sensitive.
  const QString name = QString::fromStdString(profile.Icon).toLower();
  // Dots, slashes and blanks do not match, so the name stays one file name inside the icons
  // folder: "ipod-4" is looked up as ipod-4.png, while "a/b" or an empty name goes straight to the
  // card.
  static const QRegularExpression plain(QStringLiteral("^[a-z0-9_-]+$"));
  if (plain.match(name).hasMatch()) {
    QImage img(QStringLiteral(":/pictures/icons/%1.png").arg(name));
    if (!img.isNull()) return img;
  }
  QImage img(kIconWidth, kIconHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0xdd, 0xe2, 0xea));
  p.setBrush(QColor(0xf7, 0xf9, 0xfc));
  p.drawRoundedRect(QRectF(3.5, 3.5, kIconWidth - 7, kIconHeight - 7), 8, 8);
  p.setPen(QColor(0x2b, 0x33, 0x40));
  p.setFont(SkinFont(13, true));
  QString ext = QString::fromStdString(profile.Format).toUpper();
  // ".mp4" becomes ".MP4" and then "MP4"; a profile with no extension shows "?".
  if (ext.startsWith('.')) ext.remove(0, 1);
  p.drawText(QRect(4, 20, kIconWidth - 8, 50), Qt::AlignCenter, ext.isEmpty() ? QStringLiteral("?") : ext);
  return img;
}

bool BusyWindowShowing() { return Form_wait && Form_wait->isVisible(); }

// Both edges are excluded: a tab at Left 0 with Width 210 takes x from 1 to 209.
bool Within(const TForm1::TMYPages& t, int x, int y) {
  return t.Left < x && x < t.Left + t.Width && t.Top < y && y < t.Top + t.Height;
}

}  // namespace

// Must run before BuildProfilePages, which sizes PRO_MENU and Menu_Canvas and draws on profile_bar
// without testing that they exist.
void TForm1::BuildProfileBar() {
  profile_bak = QImage(QStringLiteral(":/pictures/profile_bar.png"));
  ROOTPRO.clear();
  // The position in this list is the category number: DrawProfileBar picks the picture by
  // CurrentCategory, so category 2 shows rootpro_2.png.
  for (int k = 0; k < 4; ++k) ROOTPRO.emplace_back(QStringLiteral(":/pictures/rootpro_%1.png").arg(k));

  profile_bar = new TVornImage(this);
  profile_bar->setObjectName(QStringLiteral("profile_bar"));
  profile_bar->setGeometry(97, 404, kBarWidth, kBarHeight);
  profile_bar->setFont(SkinFont(12));
  connect(profile_bar, &TVornImage::MouseEnter, this, [this] { profile_barMouseEnter(); });
  connect(profile_bar, &TVornImage::MouseLeave, this, [this] { profile_barMouseLeave(); });
  // The press goes through RunAction, as does the canvas press below, which ends by throwing when
  // the choice could not be stored.
  connect(profile_bar, &TVornImage::MouseDown, this,
          [this](Qt::MouseButton b, QPoint) { RunAction([&] { profile_barMouseDown(b); }); });
  connect(profile_bar, &TVornImage::MouseUp, this, [this](Qt::MouseButton b, QPoint) { profile_barMouseUp(b); });

  auto* panel = new ChooserPanel(this);
  panel->setObjectName(QStringLiteral("PRO_MENU"));
  panel->OnMouseMove = [this] { PRO_MENUMouseMove(); };
  panel->hide();
  PRO_MENU = panel;
  auto* canvas = new TPaintBox(PRO_MENU);
  canvas->setObjectName(QStringLiteral("Menu_Canvas"));
  // The canvas gets the member's address, not an image, so Menu_CanvasPaint can put a newly sized
  // image into MenuBuffer without telling it. MenuBuffer must therefore stay at the same address
  // while the canvas lives.
  canvas->Picture = &MenuBuffer;
  canvas->OnMouseMove = [this](int x, int y) { Menu_CanvasMouseMove(x, y); };
  canvas->OnMouseDown = [this](Qt::MouseButton b, int x, int y) {
    RunAction([&] { Menu_CanvasMouseDown(b, x, y); });
  };
  canvas->OnMouseUp = [this](Qt::MouseButton, int, int) { Menu_CanvasMouseUp(); };
  Menu_Canvas = canvas;

  Ani = new QTimer(this);
  Ani->setInterval(kAniInterval);
  connect(Ani, &QTimer::timeout, this, [this] { AniTimer(); });

  // A run closes the chooser before it starts.
  auto before = std::move(ConversionHooks.PrepareRun);
  // The hook that was set before is kept and called after the chooser has closed, so assigning
  // this one adds a step to the run rather than replacing what was there.
  ConversionHooks.PrepareRun = [this, before] {
    CloseChooser();
    if (before) before();
  };
}

// n is the place on the page, profile the index into the catalogue; the sprite carries the index,
// which HitTest later hands back as the choice. An index outside the catalogue, a negative one
// included, makes at() throw.
void TForm1::AddProfileSprite(TSpriteEngine& engine, int n, int32_t profile) {
  const TFormat& f = Catalogue.Profiles.at(static_cast<size_t>(profile));
  const IconPlace at = PageIconPlace(n);
  engine.Add(std::make_unique<TPlayer>(ProfileIconPicture(f), at.X, at.Y, profile, QString::fromStdString(f.Name)));
}

void TForm1::BuildProfilePages() {
  const ProfileSettingsIO io{Settings.ReadString, Settings.WriteString};
  const size_t count = Catalogue.Profiles.size();
  // Left null here; the first Menu_CanvasPaint sees that its size differs from the canvas and
  // allocates it.
  MenuBuffer = QImage();
  const RecentProfiles recent = ReadRecentProfiles(io, count);
  Pages.clear();
  Pages.resize(kChooserPageCount);
  for (int i = 0; i < kChooserPageCount; ++i) {
    TMYPages& page = Pages[static_cast<size_t>(i)];
    page.Caption = QString::fromUtf8(kChooserPageCaptions[static_cast<size_t>(i)].data(),
                                     static_cast<int>(kChooserPageCaptions[static_cast<size_t>(i)].size()));
    // Tabs stand edge to edge: the fourth starts at 630 and ends at 840, which is the canvas width
    // set below. Change the two together.
    page.Left = 210 * i;
    page.Top = 0;
    page.Width = 210;
    page.Height = 30;
    page.Engine = std::make_unique<TSpriteEngine>(&MenuBuffer);
    const std::vector<int32_t> ids = PageProfiles(i, Catalogue.Profiles, recent);
    for (size_t n = 0; n < ids.size(); ++n) AddProfileSprite(*page.Engine, static_cast<int>(n), ids[n]);
    page.Engine->SetSurface(&MenuBuffer);
  }
  // CurrentPage and the Selected flag say the same thing twice, one for the engine to run and one
  // for the tab's colour, so they have to be set together.
  CurrentPage = kDefaultChooserPage;
  Pages[static_cast<size_t>(CurrentPage)].Selected = true;
  PRO_MENU->resize(856, 306);
  // Leaves a border of 8 pixels left, right and above and 2 below (856 - 848 and 306 - 304). That
  // strip is where the panel itself gets the mouse moves that close the chooser, so the canvas
  // must not cover it.
  Menu_Canvas->setGeometry(8, 8, 840, 296);

  // With no valid default the category and name keep their earlier values, and the bar is drawn
  // from those.
  Catalogue.CurrentProfile = ReadDefaultProfile(io, count);
  if (Catalogue.Valid(Catalogue.CurrentProfile)) {
    CurrentCategory = Catalogue.Current().CategoryID;
    CurrentProfileName = QString::fromStdString(Catalogue.Current().Name);
  }
  DrawProfileBar(3);
}

void TForm1::DrawProfileBar(int frame) {
  QImage bar(kBarWidth, kBarHeight, QImage::Format_ARGB32_Premultiplied);
  bar.fill(Qt::white);
  QPainter p(&bar);
  if (frame >= 0 && frame < kBarFrames)
    p.drawImage(QPoint(0, 0), profile_bak, QRect(kBarWidth * frame, 0, kBarWidth, kBarHeight));
  p.setPen(QColor(0, 0, 0));
  p.setFont(profile_bar->font());
  // Starts at 25 to clear the category picture drawn at x = 5, and is 622 - 20 - 25 = 577 wide; a
  // longer name is cut with dots to fit.
  const QRect text(25, 3, kBarWidth - 20 - 25, kBarHeight - 3);
  p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
             QFontMetrics(p.font()).elidedText(CurrentProfileName, Qt::ElideRight, text.width()));
  if (CurrentCategory >= 0 && CurrentCategory < static_cast<int>(ROOTPRO.size()))
    p.drawImage(QPoint(5, 2), ROOTPRO[static_cast<size_t>(CurrentCategory)]);
  p.end();
  profile_bar->SetPicture(bar);
}

// Can be called before the chooser is built, hence the null tests. Stopping the timer matters as
// much as hiding: AniTimer would otherwise go on stepping and painting an unseen page.
void TForm1::CloseChooser() {
  if (PRO_MENU) PRO_MENU->hide();
  if (Ani) Ani->stop();
  MenuOpen = 0;
}

void TForm1::profile_barMouseEnter() { DrawProfileBar(1); }
void TForm1::profile_barMouseLeave() { DrawProfileBar(0); }

void TForm1::profile_barMouseDown(Qt::MouseButton button) {
  if (button == Qt::RightButton || BusyWindowShowing()) return;
  if (State.ItemList.empty()) {
    const QString text = QStringLiteral("Please click \"Load DVD or Load Video\" to start.");
    if (Services.ShowMessage)
      Services.ShowMessage(text);
    else
      QMessageBox::information(this, kAppTitle, text);
    return;
  }
  PRO_MENU->move(7, 94);
  PRO_MENU->show();
  PRO_MENU->raise();
  // The layout is reset and painted before the timer starts, so opening shows the icons as they
  // stand before a step. MenuOpen is not set here: until the pointer has been over the canvas, a
  // move over the border does not close the chooser.
  Pages[static_cast<size_t>(CurrentPage)].Engine->LayoutStart();
  Menu_CanvasPaint();
  Ani->start();
}

void TForm1::profile_barMouseUp(Qt::MouseButton button) {
  if (button == Qt::RightButton || State.ItemList.empty() || BusyWindowShowing()) return;
  DrawProfileBar(1);
}

void TForm1::Menu_CanvasPaint() {
  // Has to come before the painter is opened, since a painter cannot work on a null image and the
  // image must not be replaced under it.
  if (MenuBuffer.size() != Menu_Canvas->size())
    MenuBuffer = QImage(Menu_Canvas->size(), QImage::Format_RGB32);
  QPainter p(&MenuBuffer);
  // Tahoma 9 where it is installed, else the windows' own face at the same size.
  QFont font = SkinFont(12);
  font.setFamilies({QStringLiteral("Tahoma"), font.family()});
  p.setFont(font);
  const int w = MenuBuffer.width(), h = MenuBuffer.height();
  p.fillRect(0, 0, w, h, kMenuColour);
  p.setPen(kMenuLine);
  p.setBrush(kMenuColour);
  p.drawRoundedRect(QRect(0, 0, w - 1, h - 20 - 1), 2.5, 2.5);
  for (const TMYPages& t : Pages) {
    p.setPen(kMenuLine);
    // Selected wins over hot, so the current tab does not change colour under the pointer.
    p.setBrush(t.Selected ? kMenuColour : t.Hot ? kTabHot : kTabIdle);
    p.drawRoundedRect(QRect(t.Left, t.Top, t.Width - 1, t.Height - 1), 2.5, 2.5);
    p.setPen(Qt::black);
    p.drawText(QRect(t.Left, t.Top + 8, t.Width, t.Height - 8), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
               t.Caption);
  }
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  // Drawn last so that icons lie over the page and the tabs; only the current page's engine
  // paints.
  Pages[static_cast<size_t>(CurrentPage)].Engine->DrawAll(p);
  p.end();
  Menu_Canvas->update();
}

void TForm1::AniTimer() {
  Pages[static_cast<size_t>(CurrentPage)].Engine->StepAll();
  Menu_CanvasPaint();
}

namespace {
// Needs at least one page, as front and back are undefined on an empty list. It spans from the
// first tab's left to the last one's right, which relies on the pages being in left to right
// order.
bool InTabStrip(const std::vector<TForm1::TMYPages>& pages, int x, int y) {
  const TForm1::TMYPages& first = pages.front();
  const TForm1::TMYPages& last = pages.back();
  return first.Left < x && x < last.Left + last.Width && first.Top < y && y < first.Top + first.Height;
}
}  // namespace

void TForm1::Menu_CanvasMouseMove(int x, int y) {
  // Arms PRO_MENUMouseMove: from now on a move over the border closes the chooser.
  MenuOpen = 1;
  const bool strip = InTabStrip(Pages, x, y);
  // Every tab is assigned, not just the one hit, so the old highlight goes out when the pointer
  // moves on or leaves the strip.
  for (TMYPages& t : Pages) t.Hot = strip && Within(t, x, y);
  if (!strip) Pages[static_cast<size_t>(CurrentPage)].Engine->HitTest(x, y, false);
  Menu_CanvasPaint();
}

// A press on a tab changes the page and leaves chosen at -1; a press below the strip asks the
// engine, which answers -1 when no icon was hit. Both cases end early with the chooser still open.
void TForm1::Menu_CanvasMouseDown(Qt::MouseButton, int x, int y) {
  int32_t chosen = -1;
  if (InTabStrip(Pages, x, y)) {
    for (int i = 0; i < static_cast<int>(Pages.size()); ++i) {
      TMYPages& t = Pages[static_cast<size_t>(i)];
      t.Selected = false;
      if (!Within(t, x, y)) continue;
      // Pressing the tab that is already open leaves its icons as they are instead of unfolding
      // them again.
      if (i != CurrentPage) t.Engine->LayoutStart();
      CurrentPage = i;
      t.Selected = true;
    }
  } else {
    chosen = Pages[static_cast<size_t>(CurrentPage)].Engine->HitTest(x, y, true);
  }
  if (chosen == -1) {
    Menu_CanvasPaint();
    Ani->start();
    return;
  }
  if (State.ItemList.empty() || !Catalogue.Valid(chosen)) return;

  ApplyProfileToItems(State, Catalogue.Profiles, chosen);
  // The choice is kept in memory before it is stored, so that a settings
  // file that refuses the write still leaves the window consistent.
  const ProfileSettingsIO io{Settings.ReadString, Settings.WriteString};
  // Has to be worked out before the recording step, after which chosen is the current profile and
  // the two would be equal.
  const bool changed = chosen != Catalogue.CurrentProfile;
  QString writeError;
  try {
    RecordProfileChoice(Catalogue, chosen, Pages[static_cast<size_t>(CurrentPage)].Caption.toStdString(), io);
  } catch (const std::exception& e) {
    writeError = QString::fromUtf8(e.what());
    Catalogue.CurrentProfile = chosen;
  }
  // Reads Catalogue.CurrentProfile, so it must follow the recording step or its handler, not
  // precede them.
  FillSettingsPanel();
  // The list shows each item's destination format and size.
  PaintBox1Paint();
  CurrentCategory = Catalogue.Profiles[static_cast<size_t>(chosen)].CategoryID;
  CurrentProfileName = QString::fromStdString(Catalogue.Profiles[static_cast<size_t>(chosen)].Name);
  DrawProfileBar(0);
  // Handles waiting events, repaints among them, before the recent page is rebuilt. A timer tick
  // may run AniTimer in here, so Pages and CurrentPage must be usable at this point.
  QCoreApplication::processEvents();

  if (changed) {
    TMYPages& recentPage = Pages[kRecentPage];
    // The old engine and its sprites are destroyed here, even when the choice was made on this
    // very page; chosen is a plain index and outlives them.
    recentPage.Engine = std::make_unique<TSpriteEngine>(&MenuBuffer);
    const std::vector<int32_t> ids =
        PageProfiles(kRecentPage, Catalogue.Profiles, ReadRecentProfiles(io, Catalogue.Profiles.size()));
    for (size_t n = 0; n < ids.size(); ++n) AddProfileSprite(*recentPage.Engine, static_cast<int>(n), ids[n]);
    recentPage.Engine->SetSurface(&MenuBuffer);
  }
  CloseChooser();
  // Thrown last, so that the items, panel, list and bar already show the new profile and the
  // chooser is closed when the error is reported.
  if (!writeError.isEmpty()) throw std::runtime_error(writeError.toStdString());
}

// Drops the flag when the press has already hidden the panel; a release while the chooser is open
// leaves it armed.
void TForm1::Menu_CanvasMouseUp() {
  if (!PRO_MENU->isVisible()) MenuOpen = 0;
}

void TForm1::PRO_MENUMouseMove() {
  if (MenuOpen == 1) CloseChooser();
}

}  // namespace tess
