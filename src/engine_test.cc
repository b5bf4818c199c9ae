/*
 * Checks version_age_days at a fixed moment, so the day counts hold whenever the test runs, and
 * expects no value for text that is not a date in its entirety, with or without a time.
 */
#include "engine.h"

#include <gtest/gtest.h>

TEST(VersionAgeDays, CountsTheDaysSinceTheDateTheVersionIs) {
  const std::time_t noon_2025_03_01 = 1740830400;  // 2025-03-01 12:00 UTC
  const struct {
    const char* version;
    std::optional<long> days;
  } cases[] = {
      {"2025.03.01", 0},
      {"2025.02.28", 1},
      {"2024.03.01", 365},  // across a 29 February
      {"2024.12.31.232521", 60},  // a nightly
      {"2099.01.01", -26969},
      {"one", std::nullopt},
      {"2025.13.01", std::nullopt},
      {"2025.03.01x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(version_age_days(c.version, noon_2025_03_01), c.days) << c.version;
}
