// The environment of every test: its own temporary root (CTempRoot) with the tests' ODBC data
// sources, made before the test's fixture and removed after it. Whether the tests run one per
// process (as ctest runs them) or all in one process, no test sees files, hives, event logs or
// data sources that another test left behind.
#pragma once

class CTempRoot;

namespace TestEnvironment {

// Adds the environment to GoogleTest; the mains call it once.
void Add();
// The current test's root; only while a test runs.
const CTempRoot& Root();

} // namespace TestEnvironment
