#include "shift_jis.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "utf8.h"

namespace {

#include "shift_jis_table.inc"

constexpr int kTrailFirst = 0x40;
constexpr int kTrailLast = 0xFC;

// Row of kShiftJisTwoByte for a lead byte, or -1 if it leads no code.
int lead_row(unsigned char lead) {
  if (lead >= 0x81 && lead <= 0x9F)
    return lead - 0x81;
  if (lead >= 0xE0 && lead <= 0xEF)
    return lead - 0xE0 + (0x9F - 0x81 + 1);
  return -1;
}

unsigned char row_lead(int row) {
  const int first_block = 0x9F - 0x81 + 1;
  return static_cast<unsigned char>(row < first_block ? 0x81 + row
                                                      : 0xE0 + row - first_block);
}

bool is_half_width_katakana(unsigned char byte) { return byte >= 0xA1 && byte <= 0xDF; }

// Unicode -> two-byte code, sorted by code point, built once from the table.
const std::vector<std::pair<char32_t, uint16_t>>& two_byte_codes_by_code_point() {
  static const auto* codes = [] {
    auto* sorted = new std::vector<std::pair<char32_t, uint16_t>>;
    for (int row = 0; row < static_cast<int>(std::size(kShiftJisTwoByte)); ++row) {
      for (int trail = kTrailFirst; trail <= kTrailLast; ++trail) {
        const char32_t code_point = kShiftJisTwoByte[row][trail - kTrailFirst];
        if (code_point != 0)
          sorted->emplace_back(code_point, static_cast<uint16_t>(row_lead(row) << 8 | trail));
      }
    }
    std::sort(sorted->begin(), sorted->end());
    return sorted;
  }();
  return *codes;
}

}  // namespace

size_t decode_shift_jis(std::string_view bytes, std::string* utf8) {
  utf8->reserve(utf8->size() + bytes.size() + bytes.size() / 2);
  size_t pos = 0;
  while (pos < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    if (byte < 0x80) {
      utf8->push_back(static_cast<char>(byte));
      pos += 1;
      continue;
    }
    if (is_half_width_katakana(byte)) {
      append_utf8(utf8, 0xFF61 + (byte - 0xA1));
      pos += 1;
      continue;
    }
    const int row = lead_row(byte);
    if (row < 0 || pos + 1 >= bytes.size())
      return pos;
    const auto trail = static_cast<unsigned char>(bytes[pos + 1]);
    if (trail < kTrailFirst || trail > kTrailLast)
      return pos;
    const char32_t code_point = kShiftJisTwoByte[row][trail - kTrailFirst];
    if (code_point == 0)
      return pos;
    append_utf8(utf8, code_point);
    pos += 2;
  }
  return std::string_view::npos;
}

size_t encode_shift_jis(std::string_view utf8, std::string* bytes) {
  const auto& codes = two_byte_codes_by_code_point();
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t code_point = next_code_point(utf8, &pos);
    if (code_point < 0x80) {
      bytes->push_back(static_cast<char>(code_point));
      continue;
    }
    if (code_point >= 0xFF61 && code_point <= 0xFF9F) {
      bytes->push_back(static_cast<char>(0xA1 + (code_point - 0xFF61)));
      continue;
    }
    const auto found = std::lower_bound(codes.begin(), codes.end(),
                                        std::make_pair(code_point, uint16_t{0}));
    if (found == codes.end() || found->first != code_point)
      return start;
    bytes->push_back(static_cast<char>(found->second >> 8));
    bytes->push_back(static_cast<char>(found->second & 0xFF));
  }
  return std::string_view::npos;
}
