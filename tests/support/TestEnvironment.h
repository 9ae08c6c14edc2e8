// The environment of every test process: its own temporary root (CTempRoot) with the tests'
// ODBC data sources, made before the first test and removed after the last.
#pragma once

class CTempRoot;

namespace TestEnvironment {

// Adds the environment to GoogleTest; the mains call it once.
void Add();
// The process's root; only while tests run.
const CTempRoot& Root();

} // namespace TestEnvironment
