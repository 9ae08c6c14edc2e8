// Signals turned into bytes on a pipe, so that ordinary code handles them on a thread of its own.
// The handler only writes the signal number to the pipe: no lock, no allocation, nothing that is
// unsafe in a signal handler. Used inside platform/services only.
#pragma once

#include <initializer_list>

namespace SignalPipe {

// Makes a pipe and catches the signals: from now on each of them writes its number (one byte) to
// that pipe. Gives the read end, or -1 when no pipe could be made. A signal caught for an earlier
// pipe is moved to the new one.
int Catch(std::initializer_list<int> anSignals);

// Reads the next byte (blocking); -1 when the pipe is closed or broken.
int ReadNext(int fdRead);

// Writes a byte of the caller's own to the pipe of the signal, to wake its reader.
void Post(int nSignalOfPipe, unsigned char byValue);

// Gives the signal back its default action.
void Release(int nSignal);

} // namespace SignalPipe
