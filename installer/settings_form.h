// The initial communication settings form: port, baud rate, parity, data bits and stop bits.
#pragma once

int run_settings_form();
int update_settings_field(int index, int advance);
