# Tolvane, a chess engine. Copyright (C) 2026 the Tolvane developers.
# SPDX-License-Identifier: GPL-3.0-or-later
# Thin wrapper around CMake: `make run` builds the engine and starts it, `make test` builds
# everything and runs the suite, `make install` installs what the build made (the program, its
# book and man page) and `make uninstall` removes it again. `make EXE=name` builds only the engine
# and leaves a copy at ./name, as engine-testing workers (OpenBench) expect; CXX=clang++ picks the
# compiler, ARCH the instruction set (generic, the default: any x86-64; x86-64-v2, x86-64-v3 or
# native). Builds show a summary line and every warning and error, not the progress chatter.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=
EXE ?=
# The instruction set: every make names it, so that a build directory once configured for another
# returns to the portable binary unless ARCH asks otherwise.
ARCH ?= generic
# The wrapper's own builds are position-dependent (-fno-pie), which is measurably faster; a plain
# CMake build (a distribution's) keeps the toolchain's position-independent default.
WRAPPER_FLAGS ?= -DTOLVANE_NO_PIE=ON

# A compiler named on the command line or in the environment (CXX=clang++) is the build's; CMake
# starts the build directory afresh when it changes.
COMPILER_FLAG = $(if $(filter command line environment,$(origin CXX)),-DCMAKE_CXX_COMPILER=$(CXX))
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(COMPILER_FLAG) \
            -DTOLVANE_ARCH=$(ARCH) $(WRAPPER_FLAGS) $(CMAKE_FLAGS) >/dev/null
# Builds the given targets (all when none) through the summary filter, with JOBS jobs (under
# `make -j N`, N unless JOBS is given too). The build tool runs on its own, without this make's
# flags. Make is told to leave out its directory lines; Ninja (CMAKE_GENERATOR=Ninja) takes no
# such flag.
BUILD_TARGETS = ( gen=$$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' $(BUILD)/CMakeCache.txt); \
                  case "$$gen" in *Makefiles*) native="-- --no-print-directory" ;; *) native="" ;; esac; \
                  outer=$$(printf ' %s\n' "$$MAKEFLAGS" | sed -e 's/ -- .*//' -n -e 's/.* -j\([0-9][0-9]*\).*/\1/p'); \
                  jobs=$(if $(filter command line,$(origin JOBS)),$(JOBS),$${outer:-$(JOBS)}); \
                  MAKEFLAGS= cmake --build $(BUILD) -j $$jobs $(if $(1),--target $(1)) $$native 2>&1; \
                  echo "@@status $$?" ) | awk -v dir=$(BUILD) -f cmake/build-summary.awk

# The tests of the threaded search alone: what the ThreadSanitizer build runs.
THREAD_TESTS ?= threads_test threaded_play_test uci_test
THREAD_TEST_NAMES ?= ^(SharedTable|Threads|ThreadedPlayTest|UciThreads)\.

.PHONY: all build configure run test test-threads bench install uninstall exe format format-check clean

ifeq ($(EXE),)
all: build
else
all: exe
endif

configure:
	@$(CONFIGURE)

build: configure
	@$(call BUILD_TARGETS)

# The engine alone, copied to ./$(EXE).
exe: configure
	@test -n "$(EXE)" || { echo "make exe needs a name: make EXE=name" >&2; exit 2; }
	@$(call BUILD_TARGETS,tolvane)
	@cp $(BUILD)/tolvane $(EXE) && echo "The engine is ./$(EXE)."

# The engine runs from the build directory, where its default book is made.
run: configure
	@$(call BUILD_TARGETS,tolvane book)
	@cd $(BUILD) && ./tolvane

test: configure
	@if grep -q '^BUILD_TESTING:BOOL=OFF' $(BUILD)/CMakeCache.txt; then \
	  echo "make test: the tests are switched off in $(BUILD)/ (BUILD_TESTING=OFF)." >&2; exit 1; fi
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

# Installs what `make` (or `make run`) built, compiling nothing, so that it can run as root after
# a build as oneself. PREFIX is compiled in (the installed engine finds its book under
# PREFIX/share/tolvane), so it is given to the build: `make PREFIX=/opt/tolvane`, then
# `make install`. DESTDIR is put in front of every path, for packaging.
install:
	@test -x $(BUILD)/tolvane && test -f $(BUILD)/tolvane.tbk || { \
	  echo "make install: nothing built in $(BUILD)/ yet: run make first (with the same PREFIX)." >&2; exit 1; }
	@built=$$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' $(BUILD)/CMakeCache.txt); \
	 if [ "$(origin PREFIX)" != "file" ] && [ "$$built" != "$(PREFIX)" ]; then \
	   echo "make install: $(BUILD)/ was built for PREFIX=$$built: run make PREFIX=$(PREFIX) first." >&2; exit 1; fi
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

# Removes the files the last `make install` from this build directory installed (CMake lists
# them in install_manifest.txt), and the book's directory when that is left empty; give it the
# DESTDIR the install had.
uninstall:
	@cmake -DMANIFEST=$(BUILD)/install_manifest.txt -DDESTDIR=$(DESTDIR) -P cmake/uninstall.cmake

# The house layout, from .clang-format: `make format` applies it, `make format-check` only looks.
FORMAT_SOURCES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(FORMAT_SOURCES)

format-check:
	@clang-format --dry-run --Werror $(FORMAT_SOURCES) && echo "Formatting: all $(words $(FORMAT_SOURCES)) sources as clang-format leaves them."

clean:
	rm -rf $(BUILD)
