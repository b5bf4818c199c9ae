#include "advice.h"

#include "console.h"
#include "file_system.h"
#include "messages.h"

std::string free_name(const std::string& path) {
  std::string name = path + ".old";
  for (int n = 2; path_exists(name); ++n)
    name = path + ".old" + std::to_string(n);
  return name;
}

std::string move_aside_command(const std::string& path) {
  return message(Message::kRenameFile, {quoted_for_shell(path), quoted_for_shell(free_name(path))});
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

std::string make_list_step(const std::string& list_path) {
  // Explorer hides the last extension: "youtube_url.txt" may be a .txt.
  if (path_exists(list_path + ".txt"))
    return next_step(message(Message::kNamedTwice, {with_visible_controls(list_path + ".txt")}),
                     {message(Message::kRenameFile, {"youtube_url.txt.txt", "youtube_url.txt"})});
  return new_list_step();
}

void make_download_folder(const std::string& folder) {
  const std::string path = native_path(folder);
  try {
    create_directory(path);
  } catch (const NoParentFolder& failure) {
    throw missing_desktop_report(
        message(Message::kCannotCreateFolder, {with_visible_controls(path)}),
        parent_folder(path), failure.why);
  } catch (FileInTheWay& failure) {
    failure.next_step = next_step(message(Message::kMoveFileAside), {move_aside_command(path)});
    throw;
  }
}
