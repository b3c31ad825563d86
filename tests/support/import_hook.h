#pragma once
// A patch of one import of the loaded module for the length of a scope.

#include <windows.h>

#include "import_patch.h"
#include "support/trace_test.h"

class ScopedImportHook {
 public:
  ScopedImportHook(const char* dll, const char* function, void* replacement)
      : dll_(dll), function_(function) {
    original_ = PatchImport(TraceModuleHandle(), dll, function, replacement);
  }
  ~ScopedImportHook() {
    if (original_ != 0) PatchImport(TraceModuleHandle(), dll_, function_, original_);
  }
  ScopedImportHook(const ScopedImportHook&) = delete;
  ScopedImportHook& operator=(const ScopedImportHook&) = delete;

  // The address the module imported before the patch; 0 when it imports none.
  template <typename F>
  F Original() const {
    return reinterpret_cast<F>(original_);
  }

 private:
  const char* dll_;
  const char* function_;
  void* original_;
};
