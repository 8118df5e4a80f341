// The render's thread pool and its units of rows: as many threads as the cores the
// process may use, and units that cover the picture once, in order, ending together.
#include <gtest/gtest.h>
#include <sched.h>

#include <optional>

#include "render/row_pipeline.h"
#include "render/usable_cores.h"

namespace {

TEST(UsableCores, QuotasOfBothControlGroupVersions) {
  const struct {
    const char* text;
    std::optional<int> cores;
  } cases[] = {
      {"max 100000", std::nullopt}, {"150000 100000", 2},  {"100000 100000", 1}, {"50000 100000", 1},
      {"1600000 100000", 16},       {"-1 100000", std::nullopt}, {"", std::nullopt}, {"100000 0", std::nullopt},
      {"x 100000", std::nullopt},   {" 200000 100000", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(render::cores_of_quota(c.text), c.cores) << "'" << c.text << "'";
}

TEST(UsableCores, FollowTheProcessorsThisThreadMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  const int before = render::usable_cores();
  EXPECT_GE(before, 1);
  EXPECT_LE(before, CPU_COUNT(&all));
  // Narrowed to the first processor allowed, as taskset -c would.
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(render::usable_cores(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(render::usable_cores(), before);
}

TEST(RowUnits, CoverThePictureOnceAndShrinkTowardsTheEnd) {
  const struct {
    int height;
    long samples_per_row;
  } cases[] = {{1, 1}, {2048, 2048}, {8192, 8192}, {150, 150}, {3001, 5}, {3, 65535}, {65535, 65535L * 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " rows of " + std::to_string(c.samples_per_row));
    const auto units = render::units_of_rows(c.height, c.samples_per_row);
    ASSERT_FALSE(units.empty());
    int row = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
      EXPECT_EQ(units[i].index, static_cast<int>(i));
      EXPECT_EQ(units[i].first_row, row);
      EXPECT_GE(units[i].count, 1);
      EXPECT_LE(units[i].count * c.samples_per_row, std::max(262144L, c.samples_per_row));
      if (i > 0) {
        EXPECT_LE(units[i].count, units[i - 1].count);
      }
      EXPECT_EQ(units[i].last, i + 1 == units.size());
      row += units[i].count;
    }
    EXPECT_EQ(row, c.height);
  }
  // Every core has work until near the end: the last units are small.
  const auto units = render::units_of_rows(2048, 2048);
  EXPECT_LE(units.back().count * 2048L, 32768L);
}

}  // namespace
