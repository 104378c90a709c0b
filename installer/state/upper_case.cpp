#include "installer/state/upper_case.h"

#include <cstring>

char* upper_case_in_place(char* text) {
  for (std::size_t i = std::strlen(text); i-- > 0;) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
  return text;
}
