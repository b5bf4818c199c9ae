/*
 * Picks the quoted text out of Markdown or man source and gives each piece with its 1-based line
 * number. Both extractors go through the lines once and carry an in_block flag from line to line.
 * Man text also goes through troff_text, after macro_arguments has split it if it stands on a
 * macro line.
 */
#include "document_quotes.h"

#include <fstream>
#include <map>
#include <set>

std::string without_leading_blanks(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? "" : text.substr(start);
}

namespace {

// Codes up to 0xFFFF, in one to three bytes: 0x2014 takes the last branch and gives E2 80 94.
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
    // i now stands on the escape's letter; a branch that takes more leaves i on the last character
    // taken, since the loop steps once more.
    const char c = text[++i];
    if (c == '-' || c == '~' || c == ' ') {
      out += c == '-' ? '-' : ' ';
    } else if (c == 'e') {
      out += '\\';
    } else if (c == 'f' && i + 1 < text.size()) {
      ++i;  // a font change prints nothing
    } else if (c == '(' && i + 2 < text.size()) {
      // \(em has a two-letter name; one that is not in the table prints "?".
      const auto known = named.find(text.substr(i + 1, 2));
      out += known != named.end() ? known->second : "?";
      i += 2;
    } else if (c == '[') {
      // \[u2014] gives the name "u2014", whose hex digits after the u are the code; a name without
      // the u prints nothing.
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
  // Starts at the first space, past the macro's name; a line without one has no arguments.
  size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    i = line.find_first_not_of(' ', i);
    if (i == std::string::npos)
      break;
    if (line[i] == '"') {
      // Quotes keep spaces together: .B "a b" c gives a b and c. Without a closing quote the
      // argument runs to the line's end.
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

}  // namespace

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
    // Not tested within an open span, whose next line may itself start with backticks.
    if (!in_span && without_leading_blanks(line).compare(0, 3, "```") == 0) {
      in_block = !in_block;
      continue;
    }
    if (in_block) {
      quotes.push_back({static_cast<int>(n + 1), line, true});
      continue;
    }
    size_t i = 0;
    // The blanks that indent the continuation are skipped, and spaces before the line end were cut
    // below, so "`a " and "  b`" give "a b".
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
      // Matters at the opening backtick: a span that runs on is reported at the line where it
      // starts.
      span_line = static_cast<int>(n + 1);
    }
    if (in_span)
      span = span.substr(0, span.find_last_not_of(' ') + 1);
    if (line.empty())
      in_span = false;  // a span ends with its paragraph
  }
  return quotes;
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
    // Control lines are not quoted as text, even in a block; only the font macros' arguments
    // count.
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
      // The run ends at the next font change, which the loop then looks at in turn, so \fBa\fIb\fR
      // gives a and b; without one it runs to the line's end.
      const size_t end = line.find("\\f", at + 3);
      quotes.push_back({number, troff_text(line.substr(at + 3, end - at - 3)), false});
    }
  }
  return quotes;
}
