# make run      build Vantero alone (optimised, no debug info, in build-run) and start it
# make test     build everything (tests and benchmarks too) and run every test, headless
# make bench    build and run the benchmarks
# make frelando build Frelando alone (in build-run) and start it
# make package  build vantero_<version>_amd64.deb here (both programs, menu entries, icons)
# make check-package  install that package on a fresh minimal Debian, run it, remove it (root)
# make sanitize build every test with AddressSanitizer and UBSan (in build-asan) and run them
# make fuzz     build the fuzz targets (in the same folder) and run each for FUZZ_SECONDS
# make tsan     build the threaded tests with ThreadSanitizer (in build-tsan) and run them
# make windows  cross-build both programs for Windows (in build-win64) and pack them into dist/
# make windows-test  cross-build the tests for Windows and run them under Wine
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
BIN    = $(BUILD)/bin
# The programs as a user runs them: optimised, without the debug information the tests' build
# carries (it takes nearly half of the compile time), and without their warnings as errors.
# Ninja compiles the sources of dependent libraries side by side, where make waits for each
# library in turn.
RUN_BUILD    ?= build-run
RUN_CMAKE     = -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
ASAN_BUILD   ?= build-asan
TSAN_BUILD   ?= build-tsan
# One sanitized build serves both: the tests and the fuzz targets share every library.
FUZZ_BUILD   ?= $(ASAN_BUILD)
FUZZ_SECONDS ?= 60
FUZZERS       = archive frz sortkeys propertybag
# Both use clang: it builds this code faster than g++ under the sanitizers, and libFuzzer is
# clang's.
# The benchmarks are left out of it: they measure, they test nothing.
SANITIZER_CMAKE = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DORVALIS_STRICT=ON \
	-DORVALIS_SANITIZE=ON -DORVALIS_FUZZ=ON -DORVALIS_DIRS="core;platform;archive;stats;sortlist;chart;converter;app"
# A leak, an overflow or undefined behaviour fails the test that shows it.
SANITIZER_ENV = QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=detect_leaks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Only the folders the threaded tests stand on; of those, only the tests labelled "threads"
# (the historical check, its window, the command line, the download) are built and run.
TSAN_CMAKE = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DORVALIS_STRICT=ON \
	-DORVALIS_TSAN=ON -DORVALIS_DIRS="core;platform;archive;stats;sortlist;chart;app"
# Any race fails the test that shows it (the programs the tests start inherit the options).
# Qt and GLib come from Debian, not built with the sanitizer: their locks and waits are
# invisible to it, so what they do inside themselves (allocations, copies, their own wait
# conditions and event descriptors) shows up as races that are not there. The checker skips
# the calls made from inside those uninstrumented libraries; every access our code makes is
# still checked, and no report is suppressed.
TSAN_ENV = QT_QPA_PLATFORM=offscreen \
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1"

# Windows, cross-built with MinGW-w64: Qt, libzip, libxlsxwriter and GoogleTest are built once
# from Debian's sources into ~/.cache/orvalis-win64 (packaging/windows/deps-win64.sh); the
# benchmarks and fuzz targets stay on Linux.
WIN_BUILD    ?= build-win64
WIN_DEPS      = packaging/windows/deps-win64.sh
WIN_CMAKE     = -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/packaging/windows/toolchain-mingw64.cmake \
	-DORVALIS_DIRS="core;platform;archive;stats;sortlist;chart;converter;app" \
	-DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
# Wine keeps its own Windows in a folder of the build, never in the user's ~/.wine.
# The DLLs come from the dependencies' prefixes (WINEPATH); the first run makes the prefix.
WIN_ENV       = WINEPREFIX=$(CURDIR)/$(WIN_BUILD)/wine WINEDEBUG=-all QT_QPA_PLATFORM=offscreen \
	WINEPATH="$$(sh $(CURDIR)/$(WIN_DEPS) --winepath)"

.PHONY: all deps deps-clang configure build run test bench frelando sanitize tsan fuzz package check-package clean windows windows-deps windows-configure windows-test

all: build

deps:
	@sh tools/deps.sh

deps-clang: deps
	@sh tools/deps.sh clang

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIS_STRICT=ON

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Without a display (a server, a container) the window opens on a virtual one.
define start_gui
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(1); \
	else echo "No display found: starting on a virtual X display (xvfb-run)."; xvfb-run -a $(1); fi
endef

# Only what the program needs: the tests and benchmarks wait for make test.
$(RUN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(RUN_BUILD) $(RUN_CMAKE)

run: deps $(RUN_BUILD)/CMakeCache.txt
	cmake --build $(RUN_BUILD) -j $(JOBS) --target Vantero
	$(call start_gui,$(RUN_BUILD)/bin/Vantero)

frelando: deps $(RUN_BUILD)/CMakeCache.txt
	cmake --build $(RUN_BUILD) -j $(JOBS) --target Frelando
	$(call start_gui,$(RUN_BUILD)/bin/Frelando)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# Each benchmark prints its own figures; the "ratio" lines (a measure against its pair from the
# same run) are gathered into one table at the end, with the load at the time.
bench: build
	@out=$(CURDIR)/$(BUILD)/bench-output.txt; : >"$$out"; \
	for b in $(BIN)/bench_*; do [ -x "$$b" ] && echo "== $$b" && \
	    QT_QPA_PLATFORM=offscreen "$$b" | tee -a "$$out"; done; \
	echo "== ratios (CPU clocks, best of several rounds; load average: $$(cut -d' ' -f1-3 /proc/loadavg))"; \
	grep '^ratio ' "$$out" | sed 's/^ratio  //'; true

package: build
	rm -f vantero_*.deb
	cd $(BUILD) && rm -f vantero_*.deb && cpack -G DEB
	cp $(BUILD)/vantero_*.deb .

check-package: package
	sh packaging/check-package.sh vantero_*.deb

# Tests labelled "slow" are left out: under the sanitizers they cost more than they add.
sanitize: deps-clang
	@test -f $(ASAN_BUILD)/CMakeCache.txt || \
		cmake -S . -B $(ASAN_BUILD) $(SANITIZER_CMAKE)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300 -LE slow

tsan: deps-clang
	@test -f $(TSAN_BUILD)/CMakeCache.txt || \
		cmake -S . -B $(TSAN_BUILD) $(TSAN_CMAKE)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target orvalis_thread_tests
	cd $(TSAN_BUILD) && $(TSAN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 900 -L threads -LE slow

# New inputs gather in $(FUZZ_BUILD)/corpus; the seeds in fuzz/corpus stay as committed.
fuzz: deps-clang
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || \
		cmake -S . -B $(FUZZ_BUILD) $(SANITIZER_CMAKE)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	$(SANITIZER_ENV) sh fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS) $(FUZZERS)

windows-deps:
	nice -n 19 sh $(WIN_DEPS)

# Configured once; the prefixes carry the dependencies' versions, so a new version configures
# a new build.
windows-configure: windows-deps
	@test -f $(WIN_BUILD)/CMakeCache.txt || \
		cmake -S . -B $(WIN_BUILD) $(WIN_CMAKE) -DORVALIS_WIN64_PREFIXES="$$(sh $(WIN_DEPS) --prefixes)"

windows: windows-configure
	nice -n 19 cmake --build $(WIN_BUILD) -j $(JOBS) --target Vantero Frelando
	rm -rf dist && mkdir -p dist
	cd $(WIN_BUILD) && rm -f Vantero-*-win64.* && nice -n 19 cpack -B $(CURDIR)/dist
	rm -rf dist/_CPack_Packages
	@ls -l dist

# Every windowless test under Wine, then the installer tried as a user would
# (packaging/windows/smoke-wine.sh: install, window, --verifica against the Linux build's CSV
# files, uninstall).
windows-test: windows configure
	nice -n 19 cmake --build $(WIN_BUILD) -j $(JOBS) --target orvalis_tests
	$(WIN_ENV) /usr/lib/wine/wine64 wineboot --init
	cd $(WIN_BUILD) && $(WIN_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300 -LE slow
	cmake --build $(BUILD) -j $(JOBS) --target Vantero
	sh packaging/windows/smoke-wine.sh dist/Vantero-*-win64-setup.exe $(BIN)/Vantero \
		tests/data/archivio-prova.txt $(WIN_BUILD)/smoke

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(WIN_BUILD) dist
