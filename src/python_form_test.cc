/*
 * Feeds python_form_from file heads written out as strings and compares the form, interpreter and
 * path it gives with those expected. Nothing is read from disk: the lookup that env needs is
 * replaced by a function that knows one program. A row without a form stands for a file that must
 * be refused.
 */
#include "python_form.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the search on the path, so the results do not depend on what the machine has
// installed. The "python9" row relies on other names not being found.
std::optional<std::string> find_in_usr_bin(const std::string& name) {
  if (name == "python3")
    return "/usr/bin/python3";
  return std::nullopt;
}

// Has double quotes, a comment line and indentation, so it matches only if quotes are turned into
// single ones, comments skipped and lines trimmed.
const char kDebianLauncher[] =
    "#!/usr/bin/python3\n"
    "# -*- coding: utf-8 -*-\n"
    "import re\n"
    "import sys\n"
    "from yt_dlp import main\n"
    "if __name__ == \"__main__\":\n"
    "    sys.argv[0] = re.sub(r\"(-script\\.pyw|\\.exe)?$\", \"\", sys.argv[0])\n"
    "    sys.exit(main())\n";

// Uses the endswith statements instead of re.sub, and an interpreter named plain "python", without
// a version, which the prefix check must accept.
const char kNewerPipLauncher[] =
    "#!/home/u/.local/pipx/venvs/yt-dlp/bin/python\n"
    "import sys\n"
    "from yt_dlp import main\n"
    "if __name__ == '__main__':\n"
    "    if sys.argv[0].endswith('-script.pyw'):\n"
    "        sys.argv[0] = sys.argv[0][:-11]\n"
    "    elif sys.argv[0].endswith('.exe'):\n"
    "        sys.argv[0] = sys.argv[0][:-4]\n"
    "    sys.exit(main())\n";

}  // namespace

TEST(PythonForm, OnlyYtDlpsOwnFormsAreServedByAHelper) {
  using Form = PythonForm::Form;
  // The length is that of the literal: 23 bytes up to and including the newline, and 4 of
  // signature, make 27. It must follow any change to the text, since a larger number would read
  // past the literal.
  const std::string zip = std::string("#!/usr/bin/env python3\nPK\x03\x04", 27) + "rest";
  const struct {
    std::string head;
    std::optional<Form> form;
    std::string interpreter;
  } cases[] = {
      {kDebianLauncher, Form::kLauncher, "/usr/bin/python3"},
      {kNewerPipLauncher, Form::kLauncher, "/home/u/.local/pipx/venvs/yt-dlp/bin/python"},
      {zip, Form::kZip, "/usr/bin/python3"},
      {std::string("#!/usr/bin/python3.11\nPK\x03\x04", 26), Form::kZip, "/usr/bin/python3.11"},
      // A wrapper of the user's own is run as itself.
      {"#!/bin/sh\nexec /usr/bin/yt-dlp --no-part \"$@\"\n", std::nullopt, ""},
      {std::string(kDebianLauncher) + "print('mine')\n", std::nullopt, ""},
      {"#!/usr/bin/python3\nimport sys\nsys.argv.append('-x')\nfrom yt_dlp import main\n"
       "sys.exit(main())\n",
       std::nullopt, ""},
      {"#!/usr/bin/python3\nimport re\nimport sys\n", std::nullopt, ""},  // calls nothing
      // Options on the first line would change how it runs.
      {std::string("#!/usr/bin/python3 -I\nfrom yt_dlp import main\nsys.exit(main())\n"),
       std::nullopt, ""},
      {std::string("#!/usr/bin/env -S python3 -u\nPK\x03\x04", 33), std::nullopt, ""},
      // Only a Python is given Python code.
      {std::string("#!/bin/sh\nPK\x03\x04", 14), std::nullopt, ""},
      {std::string("#!/usr/bin/env perl\nPK\x03\x04", 24), std::nullopt, ""},
      {std::string("#!/usr/bin/env python9\nPK\x03\x04", 27), std::nullopt, ""},  // not found
      {std::string("#!python3\nPK\x03\x04", 14), std::nullopt, ""},  // not a full path
      {"\x7f" "ELF\x02\x01\x01", std::nullopt, ""},                    // a binary build
      {"#!/usr/bin/python3", std::nullopt, ""},                        // nothing after
  };
  for (const auto& c : cases) {
    // Names the failing row by its first 40 bytes; PrintToString escapes those that cannot be
    // printed.
    SCOPED_TRACE(testing::PrintToString(c.head.substr(0, 40)));
    const std::optional<PythonForm> engine =
        python_form_from(c.head, "/opt/yt-dlp", find_in_usr_bin);
    // An ASSERT, because `*c.form` below may be read only when both sides hold a value. A mismatch
    // ends the test at that row.
    ASSERT_EQ(engine.has_value(), c.form.has_value());
    if (engine) {
      EXPECT_EQ(engine->form, *c.form);
      EXPECT_EQ(engine->interpreter, c.interpreter);
      // The path is handed through as given; no file needs to exist there.
      EXPECT_EQ(engine->path, "/opt/yt-dlp");
    }
  }
}
