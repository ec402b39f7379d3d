# The two entry points: `make run` and `make test`. Both install what is
# missing on a Debian 12 machine (as root), configure and build.
BUILD ?= build
SHELL := /bin/bash
PACKAGES := g++ make cmake ninja-build ccache libgtest-dev libgmock-dev libbenchmark-dev \
            qt6-base-dev qt6-qpa-plugins libgl-dev fonts-liberation2
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 300

.PHONY: all deps configure build build-run run test sanitize asan tsan fuzz bench clean install package

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" != 0 ]; then echo "Missing packages:$$missing (run as root, or install them)"; exit 1; fi; \
	  echo "Installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What `make run` starts, and nothing more: the program, the simulator, the
# tools and the installation data. `make test` builds the tests and benchmarks.
RUN_TARGETS := dravoneth drivesim sltool dv_data
build-run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The program directory under $(PREFIX)/lib/dravoneth with the command on the
# PATH, the desktop entry and the icon; DESTDIR stages it elsewhere.
PREFIX ?= /usr/local
install: build-run
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The same as a Debian package, in $(BUILD)/package.
package: build-run
	cd $(BUILD) && cpack -G DEB -B package

# The drive simulator and the program with COM1 mapped to it: with a display
# the program's windows, without one the program headless with the demo
# script, which prints drive parameters once the login is done and ends.
run: build-run
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  tools/run-with-simulator.sh $(BUILD); \
	else \
	  echo "No display: running headless (-NoForm) with the demo script Demo.sct."; \
	  echo "(The drive frames of the login are left out here; TRACE=1 shows them.)"; \
	  set -o pipefail; tools/run-with-simulator.sh $(BUILD) -NoForm -NoAuto -Script:$(abspath $(BUILD))/bin/Demo.sct 2>&1 \
	    | if [ -n "$(TRACE)" ]; then cat; else grep -v -E '^\[0[12][0-9A-F]{2}\] (Tx|Rx): '; fi; \
	fi

# AddressSanitizer + UBSan over every test; ThreadSanitizer over the runtime, messages, remote links, main form and talk server.
sanitize: asan tsan

asan: deps
	@[ -f build-asan/build.ninja ] || cmake -S . -B build-asan -G Ninja -DDRAVONETH_SANITIZE=address -DDRAVONETH_WITH_BENCH=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

tsan: deps
	@[ -f build-tsan/build.ninja ] || cmake -S . -B build-tsan -G Ninja -DDRAVONETH_SANITIZE=thread -DDRAVONETH_WITH_UI=OFF -DDRAVONETH_WITH_BENCH=OFF
	cmake --build build-tsan -j $(JOBS) --target test_runtime test_messages test_remote test_app test_talk
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -E '_NOT_BUILT|^Fuzz[.]|^Package[.]'

# The decoder, archive and frame fuzz targets under libFuzzer (clang), FUZZ_SECONDS
# each; `make test` runs them only briefly.
fuzz:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) clang libclang-rt-14-dev"
	@[ -f build-fuzz/build.ninja ] || cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DDRAVONETH_SANITIZE=address \
	  -DDRAVONETH_WITH_UI=OFF -DDRAVONETH_WITH_BENCH=OFF
	cmake --build build-fuzz -j $(JOBS) --target fuzz_object_text fuzz_archive fuzz_remote_frame
	@mkdir -p build-fuzz/found-object_text build-fuzz/found-archive build-fuzz/found-remote_frame
	build-fuzz/bin/fuzz_object_text -max_len=4096 -max_total_time=$(FUZZ_SECONDS) build-fuzz/found-object_text tests/script/fuzz/corpus
	build-fuzz/bin/fuzz_archive -max_len=4096 -max_total_time=$(FUZZ_SECONDS) build-fuzz/found-archive tests/script/fuzz/archive-corpus
	build-fuzz/bin/fuzz_remote_frame -max_len=4096 -max_total_time=$(FUZZ_SECONDS) build-fuzz/found-remote_frame tests/script/fuzz/remote-frame-corpus

# The JSON libraries are there for the object text benchmark's comparison only,
# Ghostscript for the interpreter benchmark's.
bench:
	@$(MAKE) --no-print-directory deps PACKAGES="$(PACKAGES) nlohmann-json3-dev rapidjson-dev ghostscript"
	cmake -S . -B $(BUILD) -G Ninja  # finds libraries installed since the last configure
	@$(MAKE) --no-print-directory build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz
