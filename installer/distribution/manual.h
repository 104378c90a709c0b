// Joining the eleven manual parts into QUREL.DOC when the output drive has room.
#pragma once

void combine_manual();
