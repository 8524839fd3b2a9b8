# make run      build and start Vantero on the bundled archive
# make test     build and run every test, headless
# make bench    build and run the benchmarks
# make frelando build and start Frelando
# make package  build vantero_<version>_amd64.deb here (both programs, menu entries, icons)
# make check-package  install that package on a fresh minimal Debian, run it, remove it (root)
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
BIN    = $(BUILD)/bin

.PHONY: all deps configure build run test bench frelando package check-package clean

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

run: build
	$(call start_gui,$(BIN)/Vantero)

frelando: build
	$(call start_gui,$(BIN)/Frelando)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@for b in $(BIN)/bench_*; do [ -x "$$b" ] && echo "== $$b" && QT_QPA_PLATFORM=offscreen "$$b"; done; true

package: build
	rm -f vantero_*.deb
	cd $(BUILD) && rm -f vantero_*.deb && cpack -G DEB
	cp $(BUILD)/vantero_*.deb .

check-package: package
	sh packaging/check-package.sh vantero_*.deb

clean:
	rm -rf $(BUILD)
