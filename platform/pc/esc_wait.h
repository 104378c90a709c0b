// How long a lone Esc waits for the rest of a key sequence, for every program that reads keys
// from a terminal (INSTALL's key decoder and VELDRO's line console): a key whose sequence the
// line splits must not be taken for the Esc that ends a dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace plat {

// A local line or a fast link splits a key within a few tens of milliseconds; a remote login
// across a continent or a slow serial line takes longer.
inline constexpr uint64_t LOCAL_ESC_WAIT_MS = 100;
inline constexpr uint64_t REMOTE_ESC_WAIT_MS = 300;
inline constexpr uint64_t MAX_ESC_WAIT_MS = 10000;

// ESCDELAY, the milliseconds a lone Esc waits (the convention terminal programs share); unset,
// empty or not a number is nullopt, and the wait is kept under MAX_ESC_WAIT_MS.
std::optional<uint64_t> escape_wait_ms(std::string_view setting);
// ESCDELAY where it is a number, else the remote wait where SSH_CONNECTION or SSH_TTY is set
// (the line runs through a login from elsewhere), else the local one.
uint64_t lone_esc_wait_ms(std::string_view escdelay, std::string_view ssh_connection,
                          std::string_view ssh_tty);
// The same, from this process's environment.
uint64_t lone_esc_wait_ms_from_environment();

}  // namespace plat
