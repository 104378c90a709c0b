// The window library's fatal errors: the message goes to the console, then the program ends
// with exit code 1. The message carries its own line breaks.
#pragma once

[[noreturn]] void fatal_error(const char* message);
