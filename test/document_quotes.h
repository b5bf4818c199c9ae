// What a README or a man page quotes: its code spans and code-block lines
// (Markdown), its examples and font runs (man), as a reader sees them.
#ifndef ORVANE_TEST_DOCUMENT_QUOTES_H_
#define ORVANE_TEST_DOCUMENT_QUOTES_H_

#include <string>
#include <vector>

struct Quote {
  int line;
  std::string text;
  bool in_block;  // a line of a code block, not a span in running text
};

/// `text` without the spaces and tabs it starts with.
std::string without_leading_blanks(const std::string& text);

/// The lines of the file at `path`; none if it cannot be read.
std::vector<std::string> lines_of(const std::string& path);

/// Every code span and every line of a fenced code block.
std::vector<Quote> markdown_quotes(const std::vector<std::string>& lines);

/// Every line between .nf/.EX and .fi/.EE, every argument of a font
/// macro, every \fB or \fI run, as troff prints them.
std::vector<Quote> man_quotes(const std::vector<std::string>& lines);

#endif  // ORVANE_TEST_DOCUMENT_QUOTES_H_
