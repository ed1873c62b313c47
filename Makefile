# Thin wrapper around CMake: `make run` builds and starts the engine, `make test` runs the suite.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The engine runs from the build directory, where its default book is made.
run: build
	cd $(BUILD) && ./tolvane

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/bench/perft_bench

clean:
	rm -rf $(BUILD)
