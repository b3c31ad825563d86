#pragma once
// The sample driver's in-memory data set: what the driver answers to each
// request when no queued answer says otherwise.

#include <stdint.h>

// Serves one request: fills in the return code, the error text and the
// results in the request block.
void ServeRequest(unsigned char* requestBlock);

// Starts the data set afresh: no connection, no statement, commands
// outside the host's vocabulary accepted.
void ResetDataSet();

// With `on`, a command outside the host's vocabulary fails; otherwise it
// succeeds and changes nothing.
void RejectUnknownCommands(int on);
