#include "double_click_wait.h"

// A terminal outlives the programs it runs.
bool double_clicked() { return false; }

void wait_for_enter() {}
