#include "child_process.h"

#include <gtest/gtest.h>

TEST(ChildEnvironment, SearchPathsKeepOnlyFullyQualifiedEntries) {
#ifdef _WIN32
  const std::vector<std::string> own = {
      "Path=;C:\\bin;.;bin;\"C:\\quoted dir\";", "PYTHONPATH=;C:\\x", "PythonInspect=1",
      "NoDefaultCurrentDirectoryInExePath=", "OTHER=;.;"};
  const std::vector<std::string> expected = {"Path=C:\\bin;\"C:\\quoted dir\"",
                                             "PYTHONPATH=C:\\x", "OTHER=;.;",
                                             "NoDefaultCurrentDirectoryInExePath=1"};
#else
  // As `export PYTHONPATH=$PYTHONPATH:/x` leaves it when it was not set.
  const std::vector<std::string> own = {"PATH=:/bin:.:bin::/usr/bin:", "PYTHONPATH=:/x",
                                        "PYTHONINSPECT=1", "PYTHONPATHS=:a", "path=:a",
                                        "OTHER=:.:"};
  const std::vector<std::string> expected = {"PATH=/bin:/usr/bin", "PYTHONPATH=/x",
                                             "PYTHONPATHS=:a", "path=:a", "OTHER=:.:"};
#endif
  EXPECT_EQ(child_environment(own), expected);
}
