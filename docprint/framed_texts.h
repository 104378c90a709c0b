// The framed texts: the opening text on the console and the test sample for the printer.
#pragma once

#include <string>

namespace veldro {

// 24 lines, each two blanks and a 75-column double frame, each followed by a line break.
std::string opening_text();
// 12 lines of a 74-column double frame, each ended by carriage return and line feed, then a
// form feed so that the sample comes out on a sheet of its own.
std::string test_sample();

}  // namespace veldro
