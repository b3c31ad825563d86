// The system's calls on plain files, by the same names on every system.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "input/file_names.h"

// Names are UTF-8 (input/file_names.h).
#define QX_OPEN qxtrace::OpenNamedFile
#ifdef _WIN32
#include <io.h>
#define QX_READ _read
#define QX_CLOSE _close
#define QX_SEEK _lseeki64
#define QX_BINARY _O_BINARY
#define QX_FSTAT _fstati64
using QxFileStatus = struct _stati64;
#else
#include <unistd.h>
#define QX_READ read
#define QX_CLOSE close
#define QX_SEEK lseek
#define QX_BINARY 0
#define QX_FSTAT fstat
using QxFileStatus = struct stat;
#endif
