// The profile bar and the chooser it opens, offscreen on the main window
// with the shipped catalogue: the start-up state from the settings, the
// bar's clicks, tabs, hover, a choice and what it changes, closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QTimer>

#include "app/busy_window.h"
#include "core/settings_file.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "widgets/vorn_image.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

// Builds a TForm1 from a map of stored keys and the shipped format.dat, sends mouse events to its
// profile bar and chooser, and compares pages, items, bar pixels and settings writes. The stored
// map comes first, since the constructor turns it into the current profile and the recent page;
// then items are added, without which the bar answers with a message; then the chooser is opened.
// Ids() gives the profile numbers on a page in sprite order, so a test can tell which profile the
// icon at a given place stands for.
std::vector<TFormat> Shipped() { return LoadCatalogue(std::string(TESS_PROGRAM_DIR) + "/format.dat"); }

using Stored = std::map<std::string, std::string>;

// Members are destroyed in reverse order, so the window goes before the settings and the desktop
// it was built from. A test passes the keys it needs; the output folder is set for all of them.
struct ChooserWindow {
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  std::unique_ptr<TForm1> form;

  explicit ChooserWindow(Stored stored = {}) {
    settings.values = std::move(stored);
    settings.values["Setup/OutputDIR"] = "/home/user/Videos/Tessaline";
    TStartupServices s = desktop.Services();
    s.LoadCatalogue = [](const std::string&) { return Shipped(); };
    form = std::make_unique<TForm1>(s, settings.Access());
    // A fatal check returns from its function in a way a constructor does not allow, so this one
    // lets the test go on.
    EXPECT_TRUE(form->Created());
  }
  TForm1& f() { return *form; }

  void AddItems(int n) {
    f().State.DvdMode = true;
    for (int i = 0; i < n; ++i) {
      auto it = std::make_unique<TDVDItem>();
      it->BaseName = "_Title" + std::to_string(i + 1);
      it->SourceFormat = "DVD";
      it->Duration = 60'000'000;
      it->SourceVideoBitrate = 4'000'000 + 1'000'000 * i;
      it->SourceAudioBitrate = 192'000;
      it->SourceWidth = 720;
      it->SourceHeight = 480;
      // Not the text a choice sets, so a test can see that choosing a profile puts it back to
      // "Ready".
      it->StatusText = "Done";
      f().State.ItemList.push_back(std::move(it));
    }
    f().State.CurrentItem = 0;
  }
  // The window shown with n items and the chooser opened by the bar.
  TForm1& Open(int n) {
    f().show();
    AddItems(n);
    f().profile_barMouseDown(Qt::LeftButton);
    return f();
  }
  // Runs the animation until every icon of the page shown has unfolded.
  void Unfold() {
    // The steps are called by hand, so the result does not depend on when the timer fires.
    for (int i = 0; i < 80; ++i) f().AniTimer();
  }
  std::vector<int> Ids(int page) {
    std::vector<int> out;
    const TSpriteEngine& e = *f().Pages[static_cast<size_t>(page)].Engine;
    for (int i = 0; i < e.Count(); ++i) out.push_back(e.Sprite(i)->ID);
    return out;
  }
  std::vector<std::string> WritesSince(size_t from) {
    return {settings.writes.begin() + static_cast<ptrdiff_t>(from), settings.writes.end()};
  }
};

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
  // Qt lists the pressed button as held during a press but no longer during its release, so the
  // release carries none.
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Click(QWidget* w, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
  Send(w, QEvent::MouseButtonPress, at, button);
  Send(w, QEvent::MouseButtonRelease, at, button);
}
// The middle of the n-th icon of a page.
QPoint Icon(int n) {
  const IconPlace p = PageIconPlace(n);
  // A card is 82 by 107, so its middle is 41 right of and 53 below the corner.
  return {p.X + 41, p.Y + 53};
}

TEST(ProfileChooser, StartsFromTheStoredProfileAndRecentList) {
  const std::vector<TFormat> p = Shipped();
  ChooserWindow w(Stored{{"ProFiles/Default", "30"},
                   {"ProFiles/Recent_1", "30"},
                   {"ProFiles/Recent_2", "-1"},
                   {"ProFiles/Recent_3", "400"},  // from a larger catalogue
                   {"ProFiles/Recent_4", "3"},
                   {"ProFiles/Recent_5", "x"}});
  TForm1& f = w.f();
  EXPECT_EQ(f.Catalogue.CurrentProfile, 30);
  EXPECT_EQ(f.CurrentProfileName.toStdString(), p[30].Name);
  EXPECT_EQ(f.CurrentCategory, p[30].CategoryID);
  EXPECT_EQ(f.CurrentPage, 1);
  ASSERT_EQ(f.Pages.size(), 4u);
  const char* captions[] = {"Recent", "Video", "Audio", "Apple"};
  for (int i = 0; i < 4; ++i) {
    const auto& t = f.Pages[static_cast<size_t>(i)];
    EXPECT_EQ(t.Caption, captions[i]);
    EXPECT_EQ(QRect(t.Left, t.Top, t.Width, t.Height), QRect(210 * i, 0, 210, 30));
    EXPECT_EQ(t.Selected, i == 1);
  }
  // Slots 2, 3 and 5 drop out: -1 is no profile, 400 lies past the catalogue and x is no number.
  // The others keep their order.
  EXPECT_EQ(w.Ids(0), (std::vector<int>{30, 3}));
  for (int page = 1; page < 4; ++page)
    for (int id : w.Ids(page)) EXPECT_EQ(p[static_cast<size_t>(id)].CategoryID, page);
  // Each icon its profile's picture and name, eight a row.
  const TSpriteEngine& apple = *f.Pages[3].Engine;
  ASSERT_EQ(apple.Count(), 16);
  for (int i = 0; i < apple.Count(); ++i) {
    const TSprite& s = *apple.Sprite(i);
    EXPECT_EQ(QPoint(s.X, s.Y), QPoint(PageIconPlace(i).X, PageIconPlace(i).Y));
    EXPECT_EQ(s.Caption.toStdString(), p[static_cast<size_t>(s.ID)].Name);
    EXPECT_EQ(s.Image.size(), QSize(82, 107));
    EXPECT_EQ(s.Image, QImage(QString(":/pictures/icons/%1.png").arg(QString::fromStdString(p[size_t(s.ID)].Icon))));
  }
  // The panel leaves 8 around the drawing area at the left, top and right, and 2 at the bottom: 8
  // + 840 + 8 and 8 + 296 + 2. The closing test sends its mouse moves to this border.
  EXPECT_EQ(f.PRO_MENU->size(), QSize(856, 306));
  EXPECT_EQ(f.Menu_Canvas->geometry(), QRect(8, 8, 840, 296));
  EXPECT_FALSE(f.PRO_MENU->isVisible());
  EXPECT_EQ(f.profile_bar->geometry(), QRect(97, 404, 622, 21));
  // The bar: the start-up frame with the category icon at (5, 2).
  const QImage& bar = f.profile_bar->Canvas();
  EXPECT_EQ(bar.pixelColor(5 + 3, 2 + 3), f.ROOTPRO[static_cast<size_t>(p[30].CategoryID)].pixelColor(3, 3));
  // profile_bak holds frames of 622 side by side: the start shows the one at 3 * 622, hover the
  // one at 622 and the bar after the mouse has left the one at 0.
  EXPECT_EQ(bar.pixelColor(610, 10), f.profile_bak.pixelColor(3 * 622 + 610, 10));

  // A stored default outside the catalogue falls back to the first profile;
  // the first start has an empty recent page.
  ChooserWindow fresh(Stored{{"ProFiles/Default", "99"}});
  EXPECT_EQ(fresh.f().Catalogue.CurrentProfile, 0);
  EXPECT_EQ(fresh.f().CurrentProfileName.toStdString(), p[0].Name);
  EXPECT_TRUE(fresh.Ids(0).empty());

  // A profile whose icon names no picture still gets a card to click.
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  TForm1 plain(desktop.Services(), settings.Access());  // one profile without an icon
  ASSERT_EQ(plain.Pages[1].Engine->Count(), 1);
  EXPECT_EQ(plain.Pages[1].Engine->Sprite(0)->Image.size(), QSize(82, 107));
}

TEST(ProfileChooser, BarOpensOnlyWithItemsAndNotForTheRightButtonOrWhileBusy) {
  ChooserWindow w;
  TForm1& f = w.f();
  f.show();
  Click(f.profile_bar, {100, 10});
  ASSERT_EQ(w.desktop.messages.size(), 1u);
  EXPECT_EQ(w.desktop.messages[0], "Please click \"Load DVD or Load Video\" to start.");
  EXPECT_FALSE(f.PRO_MENU->isVisible());

  w.AddItems(2);
  Click(f.profile_bar, {100, 10}, Qt::RightButton);
  EXPECT_FALSE(f.PRO_MENU->isVisible());
  {
    TForm_wait busy;
    Form_wait = &busy;
    busy.show();
    Click(f.profile_bar, {100, 10});
    EXPECT_FALSE(f.PRO_MENU->isVisible());
    busy.close();
    // Cleared before busy goes out of scope, so the global does not point at a destroyed window.
    Form_wait = nullptr;
  }
  EXPECT_EQ(w.desktop.messages.size(), 1u);

  Click(f.profile_bar, {100, 10}, Qt::MiddleButton);
  EXPECT_TRUE(f.PRO_MENU->isVisible());
  EXPECT_EQ(f.PRO_MENU->pos(), QPoint(7, 94));
  EXPECT_TRUE(f.Ani->isActive());
  EXPECT_EQ(f.MenuOpen, 0);
  // The wave starts afresh: every icon on its centre line.
  const TSprite& s = *f.Pages[1].Engine->Sprite(0);
  EXPECT_EQ(s.DestRect.Width(), 0);
  // The bar shows its hover frame after the release.
  EXPECT_EQ(f.profile_bar->Canvas().pixelColor(610, 10), f.profile_bak.pixelColor(622 + 610, 10));
  f.profile_barMouseLeave();
  EXPECT_EQ(f.profile_bar->Canvas().pixelColor(610, 10), f.profile_bak.pixelColor(610, 10));
}

// The tabs cover 0 to 210, 210 to 420, 420 to 630 and 630 to 840, and a hit has to lie strictly
// inside. A click at 420 therefore belongs to neither neighbour: it clears the selection but keeps
// the page.
TEST(ProfileChooser, TabsSwitchOnStrictHitsAndHoverMarksTabsAndIcons) {
  ChooserWindow w;
  TForm1& f = w.Open(1);
  // Icons start with a width of 0. Unless they unfold here, the later check that a click on the
  // selected tab leaves them alone could not tell them from icons folded again.
  w.Unfold();

  Send(f.Menu_Canvas, QEvent::MouseMove, {500, 15});
  EXPECT_EQ(f.MenuOpen, 1);
  EXPECT_TRUE(f.Pages[2].Hot);
  EXPECT_FALSE(f.Pages[1].Hot);
  Send(f.Menu_Canvas, QEvent::MouseMove, Icon(2));
  for (const auto& t : f.Pages) EXPECT_FALSE(t.Hot);
  EXPECT_TRUE(f.Pages[1].Engine->Sprite(2)->Hover);
  EXPECT_FALSE(f.Pages[1].Engine->Sprite(1)->Hover);

  // A click on the selected tab leaves its icons as they are.
  Click(f.Menu_Canvas, {300, 15});
  EXPECT_EQ(f.CurrentPage, 1);
  EXPECT_GT(f.Pages[1].Engine->Sprite(0)->DestRect.Width(), 0);

  Click(f.Menu_Canvas, {525, 15});
  EXPECT_EQ(f.CurrentPage, 2);
  EXPECT_EQ(f.Pages[2].Engine->Sprite(0)->DestRect.Width(), 0);  // unfolds afresh
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.Pages[static_cast<size_t>(i)].Selected, i == 2);
  // On the line between two tabs: no tab selected, the page stays.
  Click(f.Menu_Canvas, {420, 15});
  EXPECT_EQ(f.CurrentPage, 2);
  for (const auto& t : f.Pages) EXPECT_FALSE(t.Selected);
  // A click on no icon keeps the chooser open and animating.
  Click(f.Menu_Canvas, {800, 250});
  EXPECT_TRUE(f.PRO_MENU->isVisible());
  EXPECT_TRUE(f.Ani->isActive());
  // rfind() from position 0 matches at the start alone, so npos means that the write did not go to
  // that section.
  for (const std::string& wr : w.settings.writes) EXPECT_EQ(wr.rfind("LastClick", 0), std::string::npos) << wr;
}

TEST(ProfileChooser, ChoiceReachesEveryItemTheListsTheBarAndTheSettings) {
  const std::vector<TFormat> p = Shipped();
  ChooserWindow w(Stored{{"ProFiles/Default", "0"}, {"ProFiles/Recent_1", "0"}, {"ProFiles/Recent_2", "5"}});
  TForm1& f = w.f();
  f.show();
  w.AddItems(3);
  f.profile_barMouseDown(Qt::LeftButton);
  Click(f.Menu_Canvas, {525, 15});  // "Audio"
  const int chosen = w.Ids(2)[1];
  // Marks the end of the earlier writes, so that WritesSince() returns those of the choice alone.
  size_t before = w.settings.writes.size();
  Click(f.Menu_Canvas, Icon(1));

  for (const auto& item : f.State.ItemList) {
    EXPECT_EQ(item->ProfileName, p[size_t(chosen)].Name);
    EXPECT_EQ(item->Format, p[size_t(chosen)].Format);
    EXPECT_EQ(item->StatusText, "Ready");
    // The estimate is worked out again from the changed item, so the text must have been made
    // after the profile was applied.
    EXPECT_EQ(item->OutputSizeText, FormatSizeText(EstimateOutputSize(*item, true)));
  }
  std::vector<std::string> sampleRates = SplitCommaList(p[size_t(chosen)].SampleRateList);
  ASSERT_EQ(f.Audio_SampleRate->count(), static_cast<int>(sampleRates.size()));
  for (int i = 0; i < f.Audio_SampleRate->count(); ++i)
    EXPECT_EQ(f.Audio_SampleRate->itemText(i).toStdString(), sampleRates[size_t(i)]);
  EXPECT_FALSE(f.State.InternalChange);
  EXPECT_EQ(f.Catalogue.CurrentProfile, chosen);
  EXPECT_EQ(f.CurrentProfileName.toStdString(), p[size_t(chosen)].Name);
  EXPECT_EQ(f.CurrentCategory, 2);
  EXPECT_EQ(f.profile_bar->Canvas().pixelColor(5 + 3, 2 + 3), f.ROOTPRO[2].pixelColor(3, 3));
  EXPECT_FALSE(f.PRO_MENU->isVisible());
  EXPECT_FALSE(f.Ani->isActive());
  EXPECT_EQ(f.MenuOpen, 0);
  std::vector<std::string> writes = w.WritesSince(before);
  // At least three, as the recent slots are written after these; the indexing below needs them.
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes[0], "LastClick/Root=Audio");
  EXPECT_EQ(writes[1], "LastClick/Subitem=" + std::to_string(chosen));
  EXPECT_EQ(writes[2], "ProFiles/Default=" + std::to_string(chosen));
  EXPECT_EQ(w.settings.values["ProFiles/Recent_1"], std::to_string(chosen));
  EXPECT_EQ(w.settings.values["ProFiles/Recent_2"], "0");
  EXPECT_EQ(w.settings.values["ProFiles/Recent_3"], "5");
  EXPECT_EQ(w.Ids(0), (std::vector<int>{chosen, 0, 5}));

  // From the rebuilt recent page, each icon applies the profile it shows;
  // the one already current writes only [LastClick].
  f.profile_barMouseDown(Qt::LeftButton);
  Click(f.Menu_Canvas, {100, 15});
  EXPECT_EQ(f.CurrentPage, 0);
  before = w.settings.writes.size();
  Click(f.Menu_Canvas, Icon(0));
  EXPECT_EQ(w.WritesSince(before),
            (std::vector<std::string>{"LastClick/Root=Recent", "LastClick/Subitem=" + std::to_string(chosen)}));
  EXPECT_FALSE(f.PRO_MENU->isVisible());
  f.profile_barMouseDown(Qt::LeftButton);
  EXPECT_EQ(f.CurrentPage, 0);  // kept between openings
  Click(f.Menu_Canvas, Icon(2));
  EXPECT_EQ(f.Catalogue.CurrentProfile, 5);
  for (const auto& item : f.State.ItemList) EXPECT_EQ(item->ProfileName, p[5].Name);
  // The recent page held chosen, 0, 5. Putting 5 in front moves these to slots 2, 3 and 4, and the
  // second 5, now in slot 4, becomes -1 so that the profile is not listed twice.
  EXPECT_EQ(w.Ids(0), (std::vector<int>{5, chosen, 0}));
  EXPECT_EQ(w.settings.values["ProFiles/Recent_4"], "-1");  // where 5 stood
}

// Slots 1 to 16 start as 21 to 36. A new choice takes slot 1 and pushes the rest down, so 36 drops
// off the end and slot 16 holds 35. The second half replaces the writer with one that throws.
TEST(ProfileChooser, RecentListKeepsSixteenAndAFailedWriteStillCloses) {
  const std::vector<TFormat> p = Shipped();
  Stored stored{{"ProFiles/Default", "20"}};
  for (int n = 1; n <= 16; ++n) stored["ProFiles/Recent_" + std::to_string(n)] = std::to_string(20 + n);
  ChooserWindow w(stored);
  TForm1& f = w.f();
  f.show();
  w.AddItems(1);
  EXPECT_EQ(w.f().Pages[0].Engine->Count(), 16);
  EXPECT_EQ(w.f().Pages[0].Engine->Sprite(8)->Y, 160);
  f.profile_barMouseDown(Qt::LeftButton);
  Click(f.Menu_Canvas, Icon(0));  // the first Video profile
  const int chosen = w.Ids(1)[0];
  std::vector<int> expected{chosen};
  for (int n = 1; n <= 15; ++n) expected.push_back(20 + n);
  EXPECT_EQ(w.Ids(0), expected);
  EXPECT_EQ(w.settings.values["ProFiles/Recent_16"], "35");

  // A settings file that refuses writes: the choice still holds and the
  // chooser closes; the failure is shown.
  auto write = f.Settings.WriteString;
  f.Settings.WriteString = [](const std::string&, const std::string&, const std::string&) {
    throw SettingsWriteError("/ro/Se001.ini");
  };
  f.profile_barMouseDown(Qt::LeftButton);
  Click(f.Menu_Canvas, Icon(1));
  const int second = w.Ids(1)[1];
  EXPECT_EQ(f.Catalogue.CurrentProfile, second);
  EXPECT_EQ(f.CurrentProfileName.toStdString(), p[size_t(second)].Name);
  EXPECT_EQ(f.State.ItemList[0]->ProfileName, p[size_t(second)].Name);
  EXPECT_FALSE(f.PRO_MENU->isVisible());
  // Fatal, because back() on an empty list is undefined.
  ASSERT_FALSE(w.desktop.messages.empty());
  EXPECT_TRUE(w.desktop.messages.back().contains("/ro/Se001.ini"));
  f.Settings.WriteString = write;
}

// MenuOpen is 0 after opening and turns 1 with a move over the drawing area; a move on the border
// closes the chooser just after that. A mouse that has not yet been inside therefore does not shut
// it at once.
TEST(ProfileChooser, ClosesOnTheBorderOnlyAfterAMoveInsideAndBeforeARun) {
  ChooserWindow w;
  TForm1& f = w.Open(1);
  Send(f.PRO_MENU, QEvent::MouseMove, {3, 100});  // jumped past the drawing area
  EXPECT_TRUE(f.PRO_MENU->isVisible());
  Send(f.Menu_Canvas, QEvent::MouseMove, {400, 200});
  Send(f.PRO_MENU, QEvent::MouseMove, {3, 100});
  EXPECT_FALSE(f.PRO_MENU->isVisible());
  EXPECT_FALSE(f.Ani->isActive());
  EXPECT_EQ(f.MenuOpen, 0);

  f.profile_barMouseDown(Qt::LeftButton);
  // Makes MenuOpen 1, so that the 0 checked at the end is a change.
  Send(f.Menu_Canvas, QEvent::MouseMove, {400, 200});
  // Calling an empty std::function throws, so the hook is checked first.
  ASSERT_TRUE(f.ConversionHooks.PrepareRun);
  f.ConversionHooks.PrepareRun();
  EXPECT_FALSE(f.PRO_MENU->isVisible());
  EXPECT_FALSE(f.Ani->isActive());
  EXPECT_EQ(f.MenuOpen, 0);
}

TEST(ProfileChooser, OpenChooserScreenshot) {
  ChooserWindow w(Stored{{"ProFiles/Default", "2"}, {"ProFiles/Recent_1", "2"}});
  TForm1& f = w.f();
  f.show();
  w.AddItems(2);
  f.LOGO_panel->hide();
  f.PaintBox1Paint();
  f.profile_barMouseDown(Qt::LeftButton);
  w.Unfold();
  Send(f.Menu_Canvas, QEvent::MouseMove, {530, 15});
  Send(f.Menu_Canvas, QEvent::MouseMove, Icon(2));
  // Steps on, so the hovered icon reaches its full zoom of 10 more than its 82.
  w.Unfold();
  // With the timer stopped, the events handled below cannot move the picture on before it is
  // saved.
  f.Ani->stop();
  // The hovered icon is drawn zoomed with its name in the caption strip.
  const TSprite& s = *f.Pages[1].Engine->Sprite(2);
  EXPECT_EQ(s.DestRect.Width(), 82 + 10);
  bool dark = false;
  // Looks for one dark pixel in the strip and stops at the first, as the exact shape of the name
  // depends on the font.
  for (int x = 5; x < 200 && !dark; ++x)
    for (int y = 280; y < 294 && !dark; ++y) dark = f.MenuBuffer.pixelColor(x, y).lightness() < 100;
  EXPECT_TRUE(dark);
  QApplication::processEvents();
  const QString shots = QStringLiteral(TESS_PROGRAM_DIR "/screenshots");
  QDir().mkpath(shots);
  EXPECT_TRUE(f.grab().save(shots + "/profile_chooser.png"));
}

}  // namespace
}  // namespace tess
