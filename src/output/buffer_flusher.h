#pragma once
// The process's buffer flusher: while any trace file has a buffer, one
// thread looks at every buffer each 100 ms and writes those that already
// held bytes at its previous look, so that no output waits in a buffer for
// much more than 200 ms, and the output of a request that hangs in its
// driver reaches the file all the same. Beside it, a vectored exception
// handler writes every buffer on a fatal exception, before the host's own
// handlers run, and then lets the exception go on its way.
//
// The thread holds a reference to the module for as long as it runs, so
// the module is never unloaded under it; it lets the reference go as it
// ends. Stopping it never waits for it.

// Starts the thread and adds the handler. Returns 1 when both run, 0 when
// either cannot be had (and neither runs). Under the table lock of the
// shared trace files, with the flusher stopped.
int StartBufferFlusher();

// Removes the handler and tells the thread to end. Under the same lock.
void StopBufferFlusher();

// The process ends or the module is unloaded: every buffer is written, with
// the locks of threads that are gone only tried.
void WriteBuffersAtTheEnd();
