#pragma once
// What the host gets back from a request, written out readably: the outcome
// fields of the request block and what the driver's column description list
// and select buffer hold, values included. The same session played through
// the trace module and straight to the driver must give the same lines.

#include <string>

// One line for the request of session line `line`, then one line per
// column of the published list and per select buffer entry.
std::string BlockResults(int line, const unsigned char* block);
