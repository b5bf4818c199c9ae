#include "double_click_wait.h"

// A terminal outlives the programs it runs.
bool alone_on_console() { return false; }

void wait_for_enter() {}
