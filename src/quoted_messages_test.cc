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

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "messages.h"

namespace {

// Every text of the message table in `language`, its "{N}" as they are.
// The one place that knows the table's form.
std::vector<std::string> message_table(Language language) {
  std::vector<std::string> texts;
  for (int i = 0; i < static_cast<int>(Message::kCount); ++i)
    texts.push_back(message_text(language, static_cast<Message>(i)));
  return texts;
}

std::string without_leading_blanks(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? "" : text.substr(start);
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

struct Quote {
  int line;
  std::string text;
  bool in_block;  // a line of a code block, not a span in running text
};

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line))
    lines.push_back(line);
  return lines;
}

// A code span may run over a line end, which counts as one space.
std::vector<Quote> markdown_quotes(const std::vector<std::string>& lines) {
  std::vector<Quote> quotes;
  bool in_block = false;
  std::string span;
  int span_line = 0;
  bool in_span = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (!in_span && without_leading_blanks(line).compare(0, 3, "```") == 0) {
      in_block = !in_block;
      continue;
    }
    if (in_block) {
      quotes.push_back({static_cast<int>(n + 1), line, true});
      continue;
    }
    size_t i = 0;
    if (in_span) {
      span += ' ';
      i = line.find_first_not_of(" \t");
      if (i == std::string::npos)
        i = line.size();
    }
    for (; i < line.size(); ++i) {
      if (line[i] != '`') {
        if (in_span)
          span += line[i];
        continue;
      }
      if (in_span)
        quotes.push_back({span_line, span, false});
      in_span = !in_span;
      span.clear();
      span_line = static_cast<int>(n + 1);
    }
    if (in_span)
      span = span.substr(0, span.find_last_not_of(' ') + 1);
    if (line.empty())
      in_span = false;  // a span ends with its paragraph
  }
  return quotes;
}

void append_utf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The text troff prints for `text`, for the escapes the man pages use.
std::string troff_text(const std::string& text) {
  static const std::map<std::string, std::string> named = {
      {"dq", "\""}, {"lq", "\u201C"}, {"rq", "\u201D"}, {"em", "\u2014"}};
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == '-' || c == '~' || c == ' ') {
      out += c == '-' ? '-' : ' ';
    } else if (c == 'e') {
      out += '\\';
    } else if (c == 'f' && i + 1 < text.size()) {
      ++i;  // a font change prints nothing
    } else if (c == '(' && i + 2 < text.size()) {
      const auto known = named.find(text.substr(i + 1, 2));
      out += known != named.end() ? known->second : "?";
      i += 2;
    } else if (c == '[') {
      const size_t end = text.find(']', i);
      const std::string name = text.substr(i + 1, end - i - 1);
      if (name.size() > 1 && name[0] == 'u')
        append_utf8(out, std::stoul(name.substr(1), nullptr, 16));
      i = end;
    }  // \% and \& print nothing
  }
  return out;
}

// The arguments of a macro line, as troff splits them.
std::vector<std::string> macro_arguments(const std::string& line) {
  std::vector<std::string> arguments;
  size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    i = line.find_first_not_of(' ', i);
    if (i == std::string::npos)
      break;
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      arguments.push_back(line.substr(i + 1, end - i - 1));
      i = end == std::string::npos ? end : end + 1;
    } else {
      const size_t end = line.find(' ', i);
      arguments.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return arguments;
}

std::vector<Quote> man_quotes(const std::vector<std::string>& lines) {
  static const std::set<std::string> font_macros = {".B",  ".I",  ".BI", ".IB",
                                                    ".BR", ".RB", ".IR", ".RI"};
  std::vector<Quote> quotes;
  bool in_block = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const int number = static_cast<int>(n + 1);
    const std::string macro = line.substr(0, line.find(' '));
    if (macro == ".nf" || macro == ".EX") {
      in_block = true;
      continue;
    }
    if (macro == ".fi" || macro == ".EE") {
      in_block = false;
      continue;
    }
    if (line.compare(0, 1, ".") == 0 || line.compare(0, 1, "'") == 0) {
      if (font_macros.count(macro) > 0) {
        for (const std::string& argument : macro_arguments(line))
          quotes.push_back({number, troff_text(argument), false});
      }
      continue;
    }
    if (in_block) {
      quotes.push_back({number, troff_text(line), true});
      continue;
    }
    for (size_t at = line.find("\\f"); at != std::string::npos; at = line.find("\\f", at + 3)) {
      if (at + 2 >= line.size() || (line[at + 2] != 'B' && line[at + 2] != 'I'))
        continue;
      const size_t end = line.find("\\f", at + 3);
      quotes.push_back({number, troff_text(line.substr(at + 3, end - at - 3)), false});
    }
  }
  return quotes;
}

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
