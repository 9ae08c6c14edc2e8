# The two commands of the README. Everything builds into build/, programs into build/bin/.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test deps configure build bench clean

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
	$(BUILD_DIR)/bin/bench_alarm_path

clean:
	rm -rf $(BUILD_DIR)
