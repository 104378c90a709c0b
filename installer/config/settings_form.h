// The initial communication settings form: port, baud rate, parity, data bits and stop bits.
#pragma once

#include <cstdint>
#include <vector>

#include "installer/dialog/dialog.h"

// The valid values of the stepped fields, in stepping order; each list ends with an end entry.
inline constexpr uint16_t BAUD_RATES[] = {50,   75,   110,  150,  300,  600,  1200,  1800,
                                          2000, 2400, 3600, 4800, 7200, 9600, 19200, 0};
inline constexpr const char* PARITY_NAMES[] = {"None", "Odd ", "Even", ""};
inline constexpr int DATA_BITS[] = {7, 8, 0};

inline constexpr int SETTINGS_FIELDS = 5;

// 0, or -1 when the form's rows cannot be allocated (the values are then unchanged).
int run_settings_form();
// Steps field index (0 port, 1 baud rate, 2 parity, 3 data bits, 4 stop bits) to its next valid
// value when advance is 1, then shows the value in the field's row while the form is up.
int update_settings_field(int index, int advance);
// The valid values of field index as an answer file gives them (parity N, O, E).
std::vector<DialogChoice> settings_field_values(int index);
// The row text of a field while the form is up (label and value), nullptr otherwise.
const char* settings_field_text(int index);
