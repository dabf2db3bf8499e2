# The two commands of a new user: `make run` (the suite on its demo database) and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench fuzz clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Only what running needs: the host, its programs and the user guide's pages (no tests, no benchmarks).
# Without a desktop the host's one line says why it did not start, and make adds nothing to it.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target suite
	@$(BUILD)/bin/plantsuite || [ -z "$$DISPLAY$$WAYLAND_DISPLAY$$QT_QPA_PLATFORM" ]

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done

fuzz: deps
	@scripts/run-fuzz

clean:
	rm -rf $(BUILD)
