// Waiting for something another process or thread does: polls the condition until it holds or
// the limit (generous, so that a slow machine never fails a test) has passed. Not a timing
// assertion: a test asserts the result, never how long it took.
#pragma once

#include <chrono>
#include <functional>

bool WaitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds limit = std::chrono::milliseconds(60000));
