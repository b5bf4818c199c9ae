// Bytes as lower-case hex and back: how the stand-ins log what they were
// given, so that any byte survives a line-based log.
#ifndef ORVANE_TEST_HEX_H_
#define ORVANE_TEST_HEX_H_

#include <string>

inline std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline std::string unhex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

#endif  // ORVANE_TEST_HEX_H_
