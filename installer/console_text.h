// Plain console output of the installer before and after its windows: message lines and the
// announcements that stand near the middle of a cleared screen.
#pragma once

// The text and a line break; a text that ends with a line break is thus followed by an empty
// line.
void write_line(const char* text);
// Ten line breaks, three tabs, the text and two line breaks.
void write_announcement(const char* text);
