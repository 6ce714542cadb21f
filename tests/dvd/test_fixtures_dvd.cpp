// Catches a broken DVD fixture here, read with libdvdread itself, rather than
// as a puzzling failure of the DVD library's tests.
#include <gtest/gtest.h>

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <memory>
#include <string>

#include "dvd_fixture.h"

namespace {

using tess::dvdfx::Path;

// A unique_ptr does not call its deleter on null, so a failed open needs no special case. In the
// tests an Ifo is declared after its Dvd and therefore closes first, while the reader it came from
// is still open.
struct DvdCloser {
  void operator()(dvd_reader_t* d) const { DVDClose(d); }
};
struct IfoCloser {
  void operator()(ifo_handle_t* h) const { ifoClose(h); }
};
using Dvd = std::unique_ptr<dvd_reader_t, DvdCloser>;
using Ifo = std::unique_ptr<ifo_handle_t, IfoCloser>;

// Swallows the library's messages, since some tests here open broken sources on purpose.
void Quiet(void*, dvd_logger_level_t, const char*, va_list) {}

Dvd Open(const std::string& path) {
  // Static, so the callback table stays valid for as long as a reader returned from here may live.
  static const dvd_logger_cb cb{Quiet};
  return Dvd(DVDOpen2(nullptr, &cb, path.c_str()));
}

struct Disc {
  const char* path;
  int titles;
  int subpicture_streams_vts1;
};

TEST(DvdFixture, DiscsHoldTheirTitles) {
  const Disc discs[] = {
      {tess::dvdfx::kNtscFolder, 4, 1},
      {tess::dvdfx::kNtscVideoTs, 4, 1},
      {tess::dvdfx::kNtscIso, 4, 1},
      {tess::dvdfx::kPalIso, 1, 0},
      {tess::dvdfx::kDamagedFolder, 4, 1},
  };
  for (const Disc& d : discs) {
    SCOPED_TRACE(d.path);
    Dvd dvd = Open(Path(d.path));
    ASSERT_TRUE(dvd);
    // Index 0 is the disc's main IFO, which holds the table of all titles; 1 and up are the title
    // sets.
    Ifo vmg(ifoOpen(dvd.get(), 0));
    ASSERT_TRUE(vmg);
    ASSERT_TRUE(vmg->tt_srpt);
    EXPECT_EQ(vmg->tt_srpt->nr_of_srpts, d.titles);
    Ifo vts1(ifoOpen(dvd.get(), 1));
    ASSERT_TRUE(vts1);
    EXPECT_EQ(vts1->vtsi_mat->nr_of_vts_subp_streams, d.subpicture_streams_vts1);
  }
}

TEST(DvdFixture, SecondTitleSetOfTheDamagedCopyIsUnreadable) {
  Dvd good = Open(Path(tess::dvdfx::kNtscFolder));
  Dvd bad = Open(Path(tess::dvdfx::kDamagedFolder));
  ASSERT_TRUE(good && bad);
  EXPECT_TRUE(Ifo(ifoOpen(good.get(), 2)));
  EXPECT_FALSE(Ifo(ifoOpen(bad.get(), 2)));
  // The third set must still open, which shows that the damage is confined to the second.
  EXPECT_TRUE(Ifo(ifoOpen(bad.get(), 3)));
}

TEST(DvdFixture, IsoImagesCarryTheirLabels) {
  const std::pair<const char*, const char*> isos[] = {
      {tess::dvdfx::kNtscIso, tess::dvdfx::kNtscLabel},
      {tess::dvdfx::kPalIso, tess::dvdfx::kPalLabel},
  };
  for (const auto& [path, label] : isos) {
    SCOPED_TRACE(path);
    Dvd dvd = Open(Path(path));
    ASSERT_TRUE(dvd);
    // Room for 32 characters and a terminator.
    char udf[33] = {};
    // The null pointer and zero size leave out the volume set identifier.
    ASSERT_EQ(DVDUDFVolumeInfo(dvd.get(), udf, sizeof udf, nullptr, 0), 0);
    EXPECT_STREQ(udf, label);
    char iso[33] = {};
    ASSERT_EQ(DVDISOVolumeInfo(dvd.get(), iso, sizeof iso, nullptr, 0), 0);
    EXPECT_STREQ(iso, label);
  }
}

TEST(DvdFixture, ImageWithoutUdfHasNoReadableIfo) {
  Dvd dvd = Open(Path(tess::dvdfx::kPalNoUdfIso));
  // Either outcome will do: the open may fail outright, or succeed with no IFO to be found.
  if (dvd) {
    EXPECT_FALSE(Ifo(ifoOpen(dvd.get(), 0)));
  }
}

}  // namespace
