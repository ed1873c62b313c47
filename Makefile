# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
# Thin wrapper around CMake: `make run` builds the engine and starts it, `make test` builds
# everything and runs the suite, `make install` installs the program, its book and man page.
# Builds show a summary line and every warning and error, not make's progress chatter.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
# Builds the given targets (all when none) through the summary filter.
BUILD_TARGETS = ( cmake --build $(BUILD) -j $(JOBS) $(if $(1),--target $(1)) -- --no-print-directory 2>&1; \
                  echo "@@status $$?" ) | awk -v dir=$(BUILD) -f cmake/build-summary.awk

# The tests of the threaded search alone: what the ThreadSanitizer build runs.
THREAD_TESTS ?= threads_test threaded_play_test uci_test
THREAD_TEST_NAMES ?= ^(SharedTable|Threads|ThreadedPlayTest|UciThreads)\.

.PHONY: all build configure run test test-threads bench install format format-check clean

all: build

configure:
	@$(CONFIGURE)

build: configure
	@$(call BUILD_TARGETS)

# The engine runs from the build directory, where its default book is made.
run: configure
	@$(call BUILD_TARGETS,tolvane book)
	@cd $(BUILD) && ./tolvane

test: configure
	@grep -q '^TOLVANE_TESTS:INTERNAL=ON' $(BUILD)/CMakeCache.txt || { \
	  echo "make test needs GoogleTest, which was not found: install it (e.g. apt-get install libgtest-dev)" \
	       "and run make test again." >&2; exit 1; }
	@$(call BUILD_TARGETS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-threads: configure
	@$(call BUILD_TARGETS,$(THREAD_TESTS))
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -R '$(THREAD_TEST_NAMES)'

bench: configure
	@$(call BUILD_TARGETS,perft_bench)
	./$(BUILD)/bench/perft_bench

# PREFIX is compiled in: the installed engine finds its book under PREFIX/share/tolvane.
install:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null
	@$(call BUILD_TARGETS,tolvane book)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# The house layout, from .clang-format: `make format` applies it, `make format-check` only looks.
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(FORMAT_SOURCES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_SOURCES) && echo "Formatting: all $(words $(FORMAT_SOURCES)) sources as clang-format leaves them."

clean:
	rm -rf $(BUILD)
