#pragma once
// The process's buffer flusher: while any trace file has a buffer, one
// thread looks at every buffer each 100 ms and has those that already held
// bytes at its previous look written by the system's thread pool, so that
// no output waits in a buffer more than 200 ms and a little, and the output
// of a request that hangs in its driver reaches the file all the same. A
// file whose disk stalls holds only its own buffer's write, never the look
// at the others. Beside it, a vectored exception
// handler writes every buffer on a fatal exception, before the host's own
// handlers run, and then lets the exception go on its way.
//
// The thread ends once its looks have found no buffer for a second, so
// that connections that follow one another closely share one thread rather
// than each starting its own. It holds a reference to the module for as
// long as it runs, so the module is never unloaded under it, and lets the
// reference go as it ends. Nothing ever waits for it to end.

// Starts the thread and adds the handler, at the head of the process's
// vectored handlers, unless they run already; when they do, the handler is
// added at the head again and its earlier entry removed, so that a handler
// a host added at the head since runs after it. Called for every buffer
// that is made. Returns 1 when both run, 0 when either cannot be had (and
// neither runs then).
// Under the table lock of the shared trace files.
int EnsureBufferFlusher();

// The thread has found no buffer for a second: the handler is removed, and
// the thread ends once it has returned. Under the same lock, on the thread.
void BufferFlusherEnds();

// Hands the write of `file`'s buffer, and the reference to its record that
// the caller holds, to a thread of the system's pool, which writes it and
// lets the reference go (WriteHandedOverBuffer). The pool's thread holds a
// reference to the module until it has returned. Returns 0, keeping
// nothing, when the pool takes no work.
struct SharedTraceFile;
int HandBufferWriteOver(SharedTraceFile* file);

// The module is let go: every buffer is written. With `processEnds` every
// other thread is gone, and no lock is taken; otherwise the locks are only
// tried.
void WriteBuffersAtTheEnd(bool processEnds);
