#pragma once
// Controls of the stand-in host runtime QXVM90.dll, for the tests, the
// session player and the benchmark. The services themselves are exported
// by number only, as the real host exports them; these controls are exported
// by name and are the stand-in's own.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Export numbers of the ten services.
enum {
  kHostAllocate = 13013,
  kHostFree = 13016,
  kHostHeapAllocate = 5143,
  kHostHeapFree = 5151,
  kHostReadSetting = 5198,
  kHostBannerTexts = 5168,
  kHostDriverModuleName = 5447,
  kHostDriverEntry = 5527,
  kHostFloatToDecimal = 5547,
  kHostDecimalToText = 5529,
};

// One call of a service, as the stand-in saw it. `args` holds the 32-bit
// arguments in order and `result` the value returned (0 for services without
// one). `texts` holds copies, cut to 299 bytes, of the texts involved:
//   settings service:     section, key, default
//   module name service:  the real DBMS name, the module name it gave
//   entry service:        the module name
//   decimal-to-text:      the text it wrote
typedef struct HostCall {
  int service;
  uint32_t args[5];
  uint32_t result;
  char texts[3][300];
} HostCall;

typedef struct HostBalance {
  int allocations;        // successful allocate calls
  int frees;              // free calls of blocks that were live
  int outstanding;        // blocks allocated and not yet freed
  int failedAllocations;  // allocate calls made to fail
  int badFrees;           // frees of 0, unknown or already freed blocks
  int overruns;           // blocks whose guard bytes were written over
  int heapAllocations;
  int heapFrees;
  int heapOutstanding;
  int failedHeapAllocations;
  int heapBadFrees;  // unknown block, or a heap handle other than its own
  int heapOverruns;
} HostBalance;

// Back to the start: no settings, default banner texts and mapping, no
// faults, an empty call log, logging on. Live blocks stay counted.
void QxvmStubReset(void);

// Sets a value of the settings service; a value of 0 removes it.
void QxvmStubSetSetting(const char* section, const char* key, const char* value);

// Sets the two banner texts (each cut to 19 bytes).
void QxvmStubSetBannerTexts(const char* first, const char* second);

// Maps a real DBMS name (as the module passes it) to a module name; a module
// name of "" makes the service fill nothing, 0 removes the mapping.
void QxvmStubMapDbms(const char* realDbmsName, const char* moduleName);

// Names the export that the driver entry service looks up; 0 makes it give 0.
void QxvmStubSetDriverEntryName(const char* exportName);

// Makes the nth allocate call from now fail (1 is the next call), and with
// `andLater` every call after it too. nth 0 stops the failures.
void QxvmStubFailAllocations(int nth, int andLater);
void QxvmStubFailHeapAllocations(int nth, int andLater);

// Reads the allocator and heap counters.
void QxvmStubGetBalance(HostBalance* balance);

// Turns the call log on or off (on after a reset). The log keeps at most
// 100000 calls.
void QxvmStubSetLogging(int on);
int QxvmStubCallCount(void);
// Copies call `index` (0 is the oldest) into `call`. Returns 0 when there is none.
int QxvmStubGetCall(int index, HostCall* call);
// Forgets the logged calls.
void QxvmStubClearCalls(void);

// Makes a host decimal (16 bytes) of a text such as "-12.50". Returns 0 when
// the text is not a decimal number of at most 29 digits.
int QxvmStubMakeDecimal(void* decimal, const char* text);

// Makes the decimal-to-text service write `text` (cut to 79 bytes) for every
// decimal, "" making it write nothing; 0 goes back to the real text form.
void QxvmStubSetDecimalText(const char* text);

#ifdef __cplusplus
}
#endif
