// Entry point placeholder; replaced by the runner below once it exists.
#include "platform/engine.h"
int main() { return 0; }
