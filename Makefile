# The two commands of the README. Everything builds into build/, programs into build/bin/.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps configure build bench clean sanitize fuzz

deps:
	./scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds and starts the console on the embedded SQLite default.
run: build
	@if [ -x $(BUILD_DIR)/bin/VantrelConsole ]; then \
		$(BUILD_DIR)/bin/VantrelConsole; \
	else \
		echo "VantrelConsole is not part of this build yet; see README.md for what can be run."; \
	fi

# Installs what the tests need, builds and runs every test, with a throwaway PostgreSQL server
# that scripts/with-test-servers.sh starts before and stops after.
test: build
	cd $(BUILD_DIR) && $(CURDIR)/scripts/with-test-servers.sh ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bin/bench_strings
	./scripts/with-test-servers.sh $(BUILD_DIR)/bin/bench_records
	./scripts/with-test-servers.sh $(BUILD_DIR)/bin/bench_add_records
	QT_QPA_PLATFORM=offscreen ./scripts/with-test-servers.sh $(BUILD_DIR)/bin/bench_purge
	$(BUILD_DIR)/bin/bench_alarm_path
	$(BUILD_DIR)/bin/bench_registry
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/bench_report_list
	QT_QPA_PLATFORM=offscreen ./scripts/with-test-servers.sh $(BUILD_DIR)/bin/bench_report_load

# The whole tree built with AddressSanitizer and UndefinedBehaviorSanitizer into its own folder, and
# every test run on it with its servers (scripts/with-sanitizer-options.sh sets the options, for
# the test programs that the build lists too). Not part of "test": it takes several times as long.
SANITIZE_DIR ?= build-sanitize
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DTARVEX_SANITIZE=ON
	./scripts/with-sanitizer-options.sh cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(CURDIR)/scripts/with-sanitizer-options.sh \
		$(CURDIR)/scripts/with-test-servers.sh ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets of tests/fuzz, built with clang into their own folder, each run for
# FUZZ_SECONDS from its seed corpus in tests/fuzz/corpus/; what they find and the corpus they
# grow stay in $(FUZZ_DIR)/fuzz-work/.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	./scripts/install-deps.sh --fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTARVEX_FUZZ=ON \
		-DTARVEX_BUILD_TESTS=OFF -DTARVEX_BUILD_BENCHMARKS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets
	./scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
