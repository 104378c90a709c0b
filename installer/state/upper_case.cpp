/*
 * Rewrites a string bytewise from its end; an empty one is left untouched.
 */
#include "installer/state/upper_case.h"

#include <cstring>

#include "platform/dos/dos_path.h"

char* upper_case_in_place(char* text) {
  for (std::size_t i = std::strlen(text); i-- > 0;) {
    text[i] = plat::dos::upper_char(text[i]);
  }
  return text;
}
