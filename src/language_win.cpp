/*
 * Any variety of Japanese as the user's interface language gives Japanese, all others English.
 */
#include <windows.h>

#include "messages.h"

Language system_language() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::kJapanese
                                                                     : Language::kEnglish;
}
