// Upper case as the installer stores locations and configuration values: a to z only, so a
// code page 437 letter stays as it was typed.
#pragma once

// Upper-cases text where it stands and returns it.
char* upper_case_in_place(char* text);
