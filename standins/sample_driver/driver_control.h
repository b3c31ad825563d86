#pragma once
// Controls of the sample DBMS driver QXSAM90.dll, for the tests and the
// session player. The driver's dispatcher, `DriverDispatcher`, serves each
// request from its small in-memory data set; a queued answer then overrides
// what the data set gave, for the first request of its command.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DriverAnswer {
  int32_t command;         // the command it answers; 0 answers any command
  int32_t returnCode;      // stored at the return code
  int32_t dbmsReturnCode;  // stored at the DBMS return code
  const char* errorText;   // copied to the error text (cut to 254 bytes); 0 leaves it
  int32_t setResultSlot;   // non-zero: store `resultSlot` in the result slot
  uint32_t resultSlot;
  int32_t skipDataSet;  // non-zero: the data set does not serve this request
  int32_t exitCode;     // non-zero: end the process with it, mid-request
} DriverAnswer;

// Forgets queued answers, recorded requests and the call hook, and restarts
// the data set.
void SampleDriverReset(void);

// Queues an answer (its texts are copied).
void SampleDriverQueueAnswer(const DriverAnswer* answer);

// Requests seen so far, and a copy of the first `size` bytes (at most BlockField::Recorded)
// of request `index` as the driver received it, before it answered.
int SampleDriverRequestCount(void);
int SampleDriverGetRequest(int index, unsigned char* copy, int size);

// Turns recording of requests on or off (on after a reset).
void SampleDriverSetRecording(int on);

// With `on`, a command code outside the host's vocabulary (no DBI name, and
// not 277 or 278) fails with return code -1, DBMS code 1009 and an error
// text, as a real driver would answer it. Off after a reset: such a command
// succeeds and changes nothing, so that tests can send any code.
void SampleDriverRejectUnknownCommands(int on);

// Called in the middle of every request, on the caller's thread, before the
// driver serves it; 0 for none. A test steps in here as though the driver
// were waiting on its DBMS: it yields, or sends another connection's request.
typedef void (*SampleDriverCallHook)(unsigned char* requestBlock);
void SampleDriverSetCallHook(SampleDriverCallHook hook);

#ifdef __cplusplus
}
#endif
