// Where tests may step into the socket calls: a private header of the platform library, which
// only tests are given.
#pragma once

#include "platform/net/Socket.h"

#include <functional>

// Called on this thread by FinishConnect once the request has been answered, before its outcome
// is read; an empty hook ends it. Linux completes a loopback connection before
// the service can accept it, so a service that resets a connection at once is seen by the
// connecting side only after connect has returned, unless its thread is held up in between, as a
// busy machine may hold it up: a test holds it up here.
void SetConnectAnsweredHookForTests(std::function<void(SOCKET)> hook);
