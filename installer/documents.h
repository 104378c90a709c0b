// The kit's documents before any window appears: READ.ME and INSTALL.DOC shown with LIST.COM,
// and INSTALL.DOC printed with VELDRO.EXE on request.
#pragma once

int show_documents();
int list_document(const char* name);
