// The TNC help file menu: which TNC family's help file is installed.
#pragma once

int choose_tnc_help();
