# Entry points for people and CI. Everything goes through CMake; these
# targets only pick the build trees and make sure the tools are installed.

BUILD_DIR      ?= build
ASAN_BUILD_DIR ?= build-asan
BUILD_TYPE     ?= Release
ASAN_BUILD_TYPE ?= Debug
JOBS           ?= 2
BENCH_MIN_TIME ?= 0.05
TRANSLATE_SIZES ?= 1000 10000 100000 1000000

CMAKE_FLAGS ?=

.PHONY: all deps build build-asan run test test-release test-asan bench clean

all: build

deps:
	@bash scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The sanitizer build is for the tests: benchmarks are timed in the release
# build only (and some construct emitter classes whose type information the
# shared library keeps to itself, which the vptr check would need).
build-asan: deps
	cmake -S . -B $(ASAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=$(ASAN_BUILD_TYPE) -DVORNICR_SANITIZE=ON -DVORNICR_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD_DIR) -j$(JOBS)

run: build
	bash scripts/run-demo.sh $(BUILD_DIR)
	bash scripts/run-tape.sh $(BUILD_DIR)

test-release: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

test-asan: build-asan
	cd $(ASAN_BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The plain build first: it fails faster, and the sanitizer build then
# checks the same tests for memory and undefined-behaviour faults.
test: test-release
	$(MAKE) --no-print-directory test-asan

bench: build
	@set -e; found=0; \
	for b in $(BUILD_DIR)/bench/*; do \
	    [ -x "$$b" ] || continue; found=1; \
	    echo "== $$(basename $$b)"; \
	    "$$b" --benchmark_min_time=$(BENCH_MIN_TIME); \
	done; \
	[ $$found -eq 1 ] || echo "no benchmark programs under bench/"; \
	echo "== translate_vs_tcc"; \
	bash bench/translate_vs_tcc.sh $(BUILD_DIR) $(TRANSLATE_SIZES); \
	echo "== code_speed"; \
	bash bench/code_speed.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR)
