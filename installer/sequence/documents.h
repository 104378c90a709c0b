// The kit's documents before any window appears: READ.ME and INSTALL.DOC shown with LIST.COM,
// and INSTALL.DOC printed with VELDRO.EXE on request.
#pragma once

int show_documents();
int list_document(const char* name);

// How many of the two documents were missing so far; a fresh run starts at 0 (for tests).
int missing_document_count();
void reset_missing_document_count();
