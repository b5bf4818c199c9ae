#include "handle_win.h"

#include <algorithm>

void OwnedHandle::reset(HANDLE handle) {
  if (*this)
    CloseHandle(handle_);
  handle_ = handle;
}

DWORD write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD size = static_cast<DWORD>(std::min<size_t>(bytes.size(), MAXDWORD));
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr))
      return GetLastError();
    // Only a non-blocking pipe takes nothing without failing: it is full
    // until the reader makes room.
    if (written == 0)
      Sleep(1);
    bytes.remove_prefix(written);
  }
  return 0;
}
