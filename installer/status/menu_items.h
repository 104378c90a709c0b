// A menu's items as the installer gives them to the window library: copies of a constant table
// taken from the heap and kept to the end of the run (a later run in the same process, as the
// tests make, gets fresh ones). Without the memory the message is shown and the run ends with
// code 4.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

#include "installer/state/exit_codes.h"
#include "installer/state/exit_paths.h"
#include "installer/status/status_messages.h"
#include "textwin/textwin.h"

template <std::size_t N>
void allocate_menu_items(const MenuItem (&table)[N], std::unique_ptr<MenuItem> (&kept)[N],
                         MenuItem* (&list)[N], const char* no_memory) {
  for (std::size_t i = 0; i < N; ++i) {
    kept[i].reset(new (std::nothrow) MenuItem(table[i]));
    if (!kept[i]) {
      show_error_and_wait(no_memory);
      leave_program(EXIT_CANNOT_GO_ON);
    }
    list[i] = kept[i].get();
  }
}
