#include "file_system.h"
#include "messages.h"

Language system_language() {
  return language_of_locale(environment_variable("LC_ALL"), environment_variable("LC_MESSAGES"),
                            environment_variable("LANG"));
}
