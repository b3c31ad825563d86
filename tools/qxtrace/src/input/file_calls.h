// The system's calls on plain files, by the same names on every system.
#pragma once

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#define QX_OPEN _open
#define QX_READ _read
#define QX_CLOSE _close
#define QX_SEEK _lseeki64
#define QX_BINARY _O_BINARY
#else
#include <unistd.h>
#define QX_OPEN open
#define QX_READ read
#define QX_CLOSE close
#define QX_SEEK lseek
#define QX_BINARY 0
#endif
