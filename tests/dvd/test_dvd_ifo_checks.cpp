// The DVD library's checks of a title set's program chains on hand-built
// tables: what is refused, and that each refusal names the field that failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvd_titles.h"

namespace {

using tess::dvddec::CheckedPgc;

// A title set with one program chain of one program over the given cells.
struct TitleSet {
  std::vector<cell_playback_t> cells;
  std::vector<pgc_program_map_t> programs{1};
  pgc_t pgc{};
  pgci_srp_t srp{};
  pgcit_t pgcit{};
  ifo_handle_t ifo{};

  explicit TitleSet(std::vector<cell_playback_t> c) : cells(std::move(c)) {
    pgc.nr_of_programs = 1;
    pgc.nr_of_cells = static_cast<uint8_t>(cells.size());
    pgc.program_map = programs.data();
    pgc.cell_playback = cells.data();
    srp.pgc = &pgc;
    pgcit.nr_of_pgci_srp = 1;
    pgcit.pgci_srp = &srp;
    ifo.vts_pgcit = &pgcit;
  }
};

cell_playback_t Cell(uint32_t first, uint32_t lastVobuStart, uint32_t last) {
  cell_playback_t c{};
  c.first_sector = first;
  c.last_vobu_start_sector = lastVobuStart;
  c.last_sector = last;
  return c;
}

TEST(DvdIfoChecks, EachRefusedCellNamesTheFieldThatFailed) {
  struct Case {
    const char* name;
    cell_playback_t third;
    int64_t vobBlocks;
    const char* error;  // empty: accepted
  } const cases[] = {
      {"sound", Cell(117, 280, 286), 287, ""},
      {"unknown video size", Cell(117, 280, 900), 0, ""},
      {"starts after its last VOBU", Cell(117, 100, 286), 287,
       "Cell 3 of program chain 1 starts at sector 117, after the start of its last VOBU at sector 100."},
      {"last VOBU after its end", Cell(117, 290, 286), 287,
       "Cell 3 of program chain 1 starts its last VOBU at sector 290, after its last sector 286."},
      {"ends outside the video", Cell(117, 280, 287), 287,
       "Cell 3 of program chain 1 ends at sector 287, outside the video of 287 sectors."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleSet set({Cell(0, 40, 50), Cell(51, 100, 116), c.third});
    std::string error;
    const pgc_t* pgc = CheckedPgc(&set.ifo, 1, c.vobBlocks, &error);
    if (*c.error == 0) {
      EXPECT_EQ(pgc, &set.pgc) << error;
    } else {
      EXPECT_EQ(pgc, nullptr);
      EXPECT_EQ(error, c.error);
    }
  }
}

}  // namespace
