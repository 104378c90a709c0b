// The idle hook on its own, so that a program that defines idle_routine itself keeps its
// definition: this one is then never linked in.
#include "textwin/textwin.h"

void (*idle_routine)() = nullptr;
