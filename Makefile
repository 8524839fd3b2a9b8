# make run      build Vantero alone and start it on the bundled archive
# make test     build everything (tests and benchmarks too) and run every test, headless
# make bench    build and run the benchmarks
# make frelando build Frelando alone and start it
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
BIN    = $(BUILD)/bin

.PHONY: all deps configure build run test bench frelando clean

all: build

deps:
	@sh tools/deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Without a display (a server, a container) the window opens on a virtual one.
define start_gui
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(1); \
	else echo "No display found: starting on a virtual X display (xvfb-run)."; xvfb-run -a $(1); fi
endef

# Only what the program needs: the tests and benchmarks wait for make test.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target Vantero
	$(call start_gui,$(BIN)/Vantero)

frelando: configure
	cmake --build $(BUILD) -j $(JOBS) --target Frelando
	$(call start_gui,$(BIN)/Frelando)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BIN)/bench_*; do [ -x "$$b" ] && echo "== $$b" && QT_QPA_PLATFORM=offscreen "$$b"; done; true

clean:
	rm -rf $(BUILD)
