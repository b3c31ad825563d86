#include "data_set.h"

#include <string.h>

// Until the data set is filled in, every request succeeds with no results.
void ServeRequest(unsigned char* requestBlock) {
  int32_t zero = 0;
  memcpy(requestBlock + 0x103, &zero, sizeof zero);
  memcpy(requestBlock + 0x1F7, &zero, sizeof zero);
  requestBlock[0] = 0;
}

void ResetDataSet() {}
