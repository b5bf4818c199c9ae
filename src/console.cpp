/*
 * Finds control characters in UTF-8 text, spells them visibly, cuts long text, and lays out the
 * report lines and the title that the platform code writes. The search and the rewriting share one
 * classifier, so text counts as holding controls exactly when rewriting would change it.
 */
#include "console.h"

#include <algorithm>

namespace {

const char kHexDigits[] = "0123456789abcdef";

// How many bytes of a control character (C0 but tab, DEL, or C1 in
// UTF-8) start at `text[i]`: 0 if none does.
size_t control_at(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if ((c < 0x20 && c != '\t') || c == 0x7F)
    return 1;
  // C1 controls, U+0080 to U+009F, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
  if (c == 0xC2 && i + 1 < text.size()) {
    const unsigned char next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F)
      return 2;
  }
  return 0;
}

}  // namespace

bool holds_control_characters(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (control_at(text, i) != 0)
      return true;
  }
  return false;
}

std::string with_visible_controls(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (control_at(text, i)) {
      case 1:
        shown.push_back('^');
        // Flipping bit 6 turns 0x1B into 0x5B, '[', and 0x7F into 0x3F, '?'.
        shown.push_back(static_cast<char>(c ^ 0x40));  // ESC is ^[, DEL is ^?
        break;
      case 2: {
        // The increment consumes the second byte too, or the loop would copy it again as text.
        const unsigned char next = static_cast<unsigned char>(text[++i]);
        shown += "\\x";
        shown.push_back(kHexDigits[next >> 4]);
        shown.push_back(kHexDigits[next & 15]);
        break;
      }
      default:
        shown.push_back(static_cast<char>(c));
    }
  }
  return shown;
}

std::string shortened(const std::string& text) {
  if (text.size() <= kMostShownBytes)
    return text;
  size_t cut = kMostShownBytes;
  // text[cut] is the first byte left out: while it is a continuation byte, the cut would split a
  // character. After 199 ASCII bytes, a three-byte character moves the cut from 200 to 199.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return text.substr(0, cut) + "...";
}

void print_error(const std::string& message) {
  print_error_detail(std::string(kProgramName) + ": " + message);
}

void print_report(const std::string& message, const std::string& next_step) {
  print_error(message);
  for (size_t start = 0; start < next_step.size();) {
    // The last line has no newline to find, so min() turns npos into the text's end. A final
    // newline adds no empty line.
    const size_t end = std::min(next_step.find('\n', start), next_step.size());
    print_error_detail("  " + next_step.substr(start, end - start));
    start = end + 1;
  }
}

std::string progress_title(size_t current, size_t total) {
  return std::string(kProgramName) + " [" + std::to_string(current) + "/" +
         std::to_string(total) + "]";
}
