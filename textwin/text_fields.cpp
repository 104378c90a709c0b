// Two small text routines: finding a character, and writing a value into a text at a position.
#include <cstring>

#include "textwin/textwin.h"

int char_index(const char* text, char ch) {
  for (int i = 0; text[i] != '\0'; ++i)
    if (text[i] == ch) return i;
  return -1;
}

char* put_field(char* text, int position, int count, const char* value) {
  const int length = static_cast<int>(std::strlen(text));
  if (position < 0 || length < position) return nullptr;
  int copied = 0;
  for (; copied < count && value[copied] != '\0'; ++copied) text[position + copied] = value[copied];
  if (position + copied > length) text[position + copied] = '\0';
  return text;
}
