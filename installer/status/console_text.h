// Plain console input and output of the installer before its windows: message lines, the
// announcements that stand near the middle of a cleared screen, and single answer keys.
#pragma once

// The text and a line break; a text that ends with a line break is thus followed by an empty
// line.
void write_line(const char* text);
// Ten line breaks, three tabs, the text and two line breaks.
void write_announcement(const char* text);
// One key from the console without echo, as its character. A key without a character is passed
// over whole: its scan code, which the console hands out next, is never taken for a character.
int read_console_character();
