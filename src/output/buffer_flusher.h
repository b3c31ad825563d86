#pragma once
// The process's buffer flusher: while any trace file has a buffer, one
// thread looks at every buffer each 100 ms and writes those that already
// held bytes at its previous look, so that no output waits in a buffer for
// much more than 200 ms, and the output of a request that hangs in its
// driver reaches the file all the same. Beside it, a vectored exception
// handler writes every buffer on a fatal exception, before the host's own
// handlers run, and then lets the exception go on its way.
//
// The thread ends once its looks have found no buffer for a second, so
// that connections that follow one another closely share one thread rather
// than each starting its own. It holds a reference to the module for as
// long as it runs, so the module is never unloaded under it, and lets the
// reference go as it ends. Nothing ever waits for it to end.

// Starts the thread and adds the handler, unless they run already. Returns
// 1 when both run, 0 when either cannot be had (and neither runs then).
// Under the table lock of the shared trace files.
int EnsureBufferFlusher();

// The thread has found no buffer for a second: the handler is removed, and
// the thread ends once it has returned. Under the same lock, on the thread.
void BufferFlusherEnds();

// The process ends or the module is unloaded: every buffer is written, with
// the locks of threads that are gone only tried.
void WriteBuffersAtTheEnd();
