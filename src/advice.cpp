#include "advice.h"

#include "file_system.h"

std::string free_name(const std::string& path) {
  std::string name = path + ".old";
  for (int n = 2; path_exists(name); ++n)
    name = path + ".old" + std::to_string(n);
  return name;
}

std::string hex_bytes(const std::string& bytes, const char* prefix) {
  static const char kHexDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const unsigned char byte = static_cast<unsigned char>(c);
    out += prefix;
    out.push_back(kHexDigits[byte >> 4]);
    out.push_back(kHexDigits[byte & 15]);
  }
  return out;
}
