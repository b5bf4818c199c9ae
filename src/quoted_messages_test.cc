// The messages that the READMEs and man pages quote are those orvane writes.
//
// What counts as a quote: in Markdown, every code span and every line of a
// fenced code block; in a man page, every line between .nf/.EX and
// .fi/.EE, every argument of a font macro (.B, .I, .BR, .IR, ...) and every
// \fB or \fI run. A quote that starts with "orvane: " is a whole line of
// standard error: what follows must be messages of the table, in the
// document's language, joined by ": ", as orvane joins what failed and why.
// In a code block, the indented lines under such a line are its advice and
// must be messages too. Any other quote must not be a message in the other
// language (an English fragment in the Japanese README, say). In the table a
// "{N}" stands for any text: a placeholder of the document (L, URL, …), or
// another message where it ends the text. A "…" stands for a message left
// out.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document_quotes.h"
#include "messages.h"

namespace {

// Every text of the message table in `language`, its "{N}" as they are.
// The one place that knows the table's form.
std::vector<std::string> message_table(Language language) {
  std::vector<std::string> texts;
  for (const auto* table : {&every_message(), &every_command()}) {
    for (const Message& message : *table)
      texts.push_back(language == Language::kJapanese ? message.japanese : message.english);
  }
  return texts;
}

// A message line as literal pieces and placeholders ("" in `pieces`).
struct Pattern {
  std::vector<std::string> pieces;
};

Pattern pattern_of(const std::string& text) {
  Pattern pattern;
  std::string literal;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
        text[i + 2] == '}') {
      if (!literal.empty())
        pattern.pieces.push_back(literal);
      literal.clear();
      pattern.pieces.push_back("");
      i += 2;
    } else {
      literal += text[i];
    }
  }
  if (!literal.empty())
    pattern.pieces.push_back(literal);
  return pattern;
}

// Tells whether a text is messages of one language joined by ": ".
class MessageMatcher {
 public:
  // As `indented`, the lines of the table are taken without their
  // indentation, for lines that a document indents under another.
  MessageMatcher(Language language, bool indented) {
    // A text of several lines is quoted line by line.
    for (const std::string& text : message_table(language)) {
      std::istringstream lines(text);
      std::string line;
      while (std::getline(lines, line)) {
        if (indented)
          line = without_leading_blanks(line);
        if (!line.empty())
          patterns_.push_back(pattern_of(line));
      }
    }
    patterns_.push_back(pattern_of("…"));  // a message left out
  }

  bool matches(const std::string& text) {
    text_ = text;
    sequence_ends_.clear();
    return sequence_ends(0).count(text_.size()) > 0;
  }

 private:
  // Where a run of messages joined by ": " that starts at `start` can end.
  const std::set<size_t>& sequence_ends(size_t start) {
    const auto known = sequence_ends_.find(start);
    if (known != sequence_ends_.end())
      return known->second;
    std::set<size_t> ends;
    for (const Pattern& pattern : patterns_) {
      for (const size_t end : pattern_ends(pattern, start)) {
        ends.insert(end);
        if (text_.compare(end, 2, ": ") == 0) {
          const std::set<size_t> more = sequence_ends(end + 2);
          ends.insert(more.begin(), more.end());
        }
      }
    }
    return sequence_ends_[start] = ends;
  }

  // Where `pattern` can end when it starts at `start`. A placeholder takes
  // text without ": "; the last one may take messages of their own.
  std::set<size_t> pattern_ends(const Pattern& pattern, size_t start) {
    std::set<size_t> at = {start};
    for (size_t i = 0; i < pattern.pieces.size() && !at.empty(); ++i) {
      const std::string& piece = pattern.pieces[i];
      std::set<size_t> next;
      for (const size_t from : at) {
        if (!piece.empty()) {
          if (text_.compare(from, piece.size(), piece) == 0)
            next.insert(from + piece.size());
          continue;
        }
        const size_t colon = text_.find(": ", from);
        const size_t last = colon == std::string::npos ? text_.size() : colon;
        for (size_t end = from + 1; end <= last; ++end)
          next.insert(end);
        if (i + 1 == pattern.pieces.size() && from > start) {
          const std::set<size_t>& nested = sequence_ends(from);
          next.insert(nested.begin(), nested.end());
        }
      }
      at = next;
    }
    return at;
  }

  std::vector<Pattern> patterns_;
  std::string text_;
  std::map<size_t, std::set<size_t>> sequence_ends_;
};

struct Document {
  const char* path;  // in the source tree
  Language language;
};

const Document kDocuments[] = {
    {"README.md", Language::kEnglish},
    {"README.ja.md", Language::kJapanese},
    {"packaging/orvane.1", Language::kEnglish},
    {"packaging/orvane.ja.1", Language::kJapanese},
};

const char kPrefix[] = "orvane: ";

}  // namespace

TEST(QuotedMessages, EveryMessageADocumentQuotesIsOrvanesOwnInItsLanguage) {
  for (const Document& document : kDocuments) {
    const std::string path = std::string(ORVANE_SOURCE_DIR) + "/" + document.path;
    SCOPED_TRACE(path);
    const std::vector<std::string> lines = lines_of(path);
    ASSERT_FALSE(lines.empty()) << "cannot read it";
    const std::string name = document.path;
    const bool man_page = name.compare(name.size() - 2, 2, ".1") == 0;
    const std::vector<Quote> quotes = man_page ? man_quotes(lines) : markdown_quotes(lines);

    const Language other_language =
        document.language == Language::kEnglish ? Language::kJapanese : Language::kEnglish;
    MessageMatcher own(document.language, false);
    MessageMatcher own_advice(document.language, true);
    MessageMatcher other(other_language, false);
    int stderr_lines = 0;
    bool in_report = false;  // the block lines under an "orvane: " line
    for (const Quote& quote : quotes) {
      const bool starts_report = quote.text.compare(0, sizeof kPrefix - 1, kPrefix) == 0;
      const bool advice = quote.in_block && in_report && !starts_report &&
                          !quote.text.empty() && (quote.text[0] == ' ' || quote.text[0] == '\t');
      in_report = quote.in_block && (starts_report || advice);
      if (starts_report) {
        ++stderr_lines;
        EXPECT_TRUE(own.matches(quote.text.substr(sizeof kPrefix - 1)))
            << document.path << ":" << quote.line << ": not a line orvane writes: "
            << quote.text;
      } else if (advice) {
        EXPECT_TRUE(own_advice.matches(without_leading_blanks(quote.text)))
            << document.path << ":" << quote.line << ": not advice orvane gives: " << quote.text;
      } else if (!own.matches(quote.text) && other.matches(quote.text)) {
        ADD_FAILURE() << document.path << ":" << quote.line
                      << ": a message in the other language: " << quote.text;
      }
    }
    // A document whose quotes were not found would pass unread.
    EXPECT_GT(stderr_lines, 0) << "no line of standard error quoted";
  }
}
