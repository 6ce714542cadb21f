// The settings panel of the expanded main window as a user sees it: every
// label readable and clear of its neighbours, the lists wide enough for the
// shipped profiles' entries, and the check boxes drawn in every state.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include "app/main_window.h"
#include "widgets/vorn_image.h"
#include "tests/app/qt_app.h"

namespace tess {
namespace {

// The panel picture's box, below the expand bar.
const QRect kPanel(8, 518, 860, 154);

struct PanelWindow {
  testing::FakeDesktop desktop;
  testing::MemorySettings settings;
  TForm1 form{desktop.Services(), settings.Access()};

  PanelWindow() {
    form.Catalogue.Profiles = LoadCatalogue(std::string(TESS_PROGRAM_DIR) + "/format.dat");
    form.show();
    if (!form.Expanded()) form.VornButton5Click();
    QApplication::processEvents();
  }

  // Every shown child in the panel's area but the window's background.
  std::vector<QWidget*> Shown() {
    std::vector<QWidget*> out;
    for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (w->isVisibleTo(&form) && w->geometry().intersects(kPanel) && !w->geometry().contains(kPanel))
        out.push_back(w);
    return out;
  }

  void FillFromProfile(int profile) {
    form.Catalogue.CurrentProfile = profile;
    if (form.State.ItemList.empty()) form.State.ItemList.push_back(std::make_unique<TDVDItem>());
    form.FillSettingsPanel();
  }
};

std::string Name(QWidget* w) {
  if (auto* l = qobject_cast<QLabel*>(w)) return "label \"" + l->text().toStdString() + "\"";
  if (auto* c = qobject_cast<QCheckBox*>(w)) return "check box \"" + c->text().toStdString() + "\"";
  if (auto* b = qobject_cast<QComboBox*>(w)) return "list showing \"" + b->currentText().toStdString() + "\"";
  return w->metaObject()->className();
}

// Nothing leaves the panel, nothing covers anything else (but the pairs
// allowed), and every label and check box text fits its widget.
void ExpectCleanLayout(PanelWindow& w, const std::vector<std::pair<QWidget*, QWidget*>>& allowed) {
  const std::vector<QWidget*> shown = w.Shown();
  for (QWidget* control : {static_cast<QWidget*>(w.form.Video_size1), static_cast<QWidget*>(w.form.Audio_Volume),
                           static_cast<QWidget*>(w.form.Join_check), static_cast<QWidget*>(w.form.Label20)})
    ASSERT_NE(std::find(shown.begin(), shown.end(), control), shown.end()) << Name(control) << " not found";
  for (size_t i = 0; i < shown.size(); ++i) {
    QWidget* a = shown[i];
    EXPECT_TRUE(kPanel.contains(a->geometry())) << Name(a) << " leaves the panel";
    for (size_t j = i + 1; j < shown.size(); ++j) {
      QWidget* b = shown[j];
      const bool ok = std::find(allowed.begin(), allowed.end(), std::pair{a, b}) != allowed.end() ||
                      std::find(allowed.begin(), allowed.end(), std::pair{b, a}) != allowed.end();
      if (!ok) {
        EXPECT_FALSE(a->geometry().intersects(b->geometry())) << Name(a) << " runs into " << Name(b);
      }
    }
    if (auto* l = qobject_cast<QLabel*>(a)) {
      const QFontMetrics fm(l->font());
      EXPECT_LE(fm.horizontalAdvance(l->text()), l->contentsRect().width()) << Name(a) << " is cut";
      EXPECT_LE(fm.height(), l->contentsRect().height()) << Name(a) << " is cut";
    }
    if (auto* c = qobject_cast<QCheckBox*>(a)) {
      EXPECT_LE(c->sizeHint().width(), c->width()) << Name(a) << " is cut";
    }
  }
}

TEST(SettingsPanelLook, LabelsFitAndStayClearOfTheControls) {
  PanelWindow w;
  TForm1& f = w.form;
  {
    SCOPED_TRACE("empty panel");
    ExpectCleanLayout(w, {});
  }
  w.FillFromProfile(0);
  f.EnableSettingsPanel(true);
  {
    SCOPED_TRACE("filled panel");
    ExpectCleanLayout(w, {});
  }
  // Every label belongs to the list right after it on its row.
  for (QLabel* l : f.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    auto* box = qobject_cast<QComboBox*>(l->buddy());
    if (!box) continue;
    EXPECT_EQ(l->geometry().center().y(), box->geometry().center().y()) << Name(l);
    EXPECT_GT(box->x(), l->geometry().right()) << Name(l);
    EXPECT_LE(box->x() - l->geometry().right(), 8) << Name(l);
  }
  f.VBR_CHECK->setChecked(true);
  f.VBR_CHECKClick();
  ASSERT_TRUE(f.Vbr_value->isVisible());
  {
    SCOPED_TRACE("VBR quality over the bit-rate list");
    EXPECT_EQ(f.Vbr_value->geometry(), f.video_quality1->geometry());
    ExpectCleanLayout(w, {{f.Vbr_value, f.video_quality1}});
  }
}

// A list's entries are readable in it: none is wider than the text field.
TEST(SettingsPanelLook, ShippedProfileEntriesFitTheirLists) {
  PanelWindow w;
  TForm1& f = w.form;
  ASSERT_FALSE(f.Catalogue.Profiles.empty());
  const std::vector<QComboBox*> lists = {f.Video_size1,   f.Video_Encoder,  f.video_quality1, f.Vbr_value,
                                         f.Video_FrameRate, f.AspectRatio,  f.Channels,       f.Audio_Encoder,
                                         f.audio_quality1, f.Audio_SampleRate, f.Audio_Volume, f.Norm};
  for (int p = 0; p < int(f.Catalogue.Profiles.size()); ++p) {
    w.FillFromProfile(p);
    for (QComboBox* box : lists) {
      QStyleOptionComboBox opt;
      opt.initFrom(box);
      opt.subControls = QStyle::SC_All;
      const int room = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width();
      const QFontMetrics fm(box->font());
      for (int i = 0; i < box->count(); ++i)
        EXPECT_LE(fm.horizontalAdvance(box->itemText(i)), room)
            << "\"" << box->itemText(i).toStdString() << "\" of profile " << p << " in a list " << box->width()
            << " wide";
    }
  }
}

// Pixels of the indicator that stand out from the panel behind the box.
int MarkedPixels(const QImage& img, QRect indicator, QColor background) {
  int n = 0;
  for (int y = indicator.top(); y <= indicator.bottom(); ++y)
    for (int x = indicator.left(); x <= indicator.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) > 40)
        ++n;
    }
  return n;
}

TEST(SettingsPanelLook, CheckBoxesShowTheirIndicatorAndState) {
  PanelWindow w;
  TForm1& f = w.form;
  for (QCheckBox* box : {f.VBR_CHECK, f.Deinterlace_check, f.Join_check}) {
    SCOPED_TRACE(Name(box));
    QStyleOptionButton opt;
    opt.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
    ASSERT_GE(indicator.width(), 9);
    ASSERT_GE(indicator.height(), 9);
    const QColor background = f.grab().toImage().pixelColor(box->x() - 2, box->geometry().center().y());
    struct Look {
      const char* name;
      bool enabled, checked;
    };
    std::vector<QImage> pictures;
    for (const Look& look : {Look{"disabled", false, false}, Look{"unchecked", true, false},
                             Look{"checked", true, true}, Look{"checked, disabled", false, true}}) {
      box->setEnabled(look.enabled);
      box->setChecked(look.checked);
      const QImage img = f.grab(box->geometry()).toImage();
      // At least the box's outline: most of its perimeter.
      EXPECT_GE(MarkedPixels(img, indicator, background), 2 * (indicator.width() + indicator.height()) - 8)
          << look.name;
      pictures.push_back(img.copy(indicator));
    }
    // The check shows: each checked picture differs from its unchecked one inside the box.
    for (auto [unchecked, checked] : {std::pair{1, 2}, std::pair{0, 3}}) {
      int differing = 0;
      const QImage& a = pictures[size_t(unchecked)];
      const QImage& b = pictures[size_t(checked)];
      for (int y = 2; y < a.height() - 2; ++y)
        for (int x = 2; x < a.width() - 2; ++x) differing += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
      EXPECT_GE(differing, (a.width() - 4) * (a.height() - 4) / 3) << "state " << checked;
    }
  }
}

}  // namespace
}  // namespace tess
