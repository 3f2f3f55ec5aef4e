# The two commands of the README: `make run` and `make test`.
.PHONY: run test deps format-check build-release build-dev clean check-asan

JOBS ?= $(shell nproc)
WERROR ?= ON

deps:
	bash scripts/install-deps.sh

format-check: deps
	bash scripts/check-format.sh
	bash scripts/check-web.sh

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-dev: deps
	cmake --preset dev -DQUILLRAKE_WARNINGS_AS_ERRORS=$(WERROR)
	cmake --build --preset dev -j $(JOBS)

# Without a display the program runs on a virtual one. It is started apart from this recipe and
# left running (build/xvfb.pid, build/xvfb.display), because a restart of the program (a profile
# switch, a restore, the Demo profile) ends the first process and starts a new one on the same
# display; the next `make run` uses it again. Stop it with: kill $(cat build/xvfb.pid)
run: build-release
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ] || ! command -v Xvfb >/dev/null; then \
	  exec ./build/release/src/quillrake; \
	fi; \
	pid_file=build/xvfb.pid; display_file=build/xvfb.display; \
	if ! { [ -s $$pid_file ] && [ -s $$display_file ] && kill -0 "$$(cat $$pid_file)" 2>/dev/null; }; then \
	  rm -f $$display_file; \
	  setsid Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>$$display_file >/dev/null 2>&1 & \
	  echo $$! > $$pid_file; \
	  for i in $$(seq 100); do [ -s $$display_file ] && break; sleep 0.1; done; \
	  if ! [ -s $$display_file ]; then echo "Xvfb did not start" >&2; exit 1; fi; \
	fi; \
	echo "No display: running on the virtual display :$$(cat $$display_file) (Xvfb $$(cat $$pid_file))"; \
	DISPLAY=":$$(cat $$display_file)" exec ./build/release/src/quillrake

test: format-check build-dev
	cd build/dev && TZ=Pacific/Auckland LC_ALL=de_DE.UTF-8 ctest --output-on-failure -j $(JOBS)

# Every suite but the WebEngine view tests (Chromium's processes are not built with the
# sanitizers) under AddressSanitizer and UndefinedBehaviorSanitizer; any report fails its test.
# Leaks are left out: Qt and fontconfig keep their caches until exit by design.
ASAN_ENV = ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

check-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	cd build/asan && $(ASAN_ENV) TZ=Pacific/Auckland LC_ALL=de_DE.UTF-8 \
	  ctest --output-on-failure -j $(JOBS) -E '^test_ui_web\.WebView$$'

clean:
	rm -rf build

# The clang build: the fuzz preset's libraries, the program and the libFuzzer targets (not its
# tests, benchmarks or tools), then each fuzz target run for FUZZ_SECONDS on the hand fixtures.
# .ci/run calls it after `make test`.
FUZZ_SECONDS ?= 5
.PHONY: fuzz-smoke
fuzz-smoke: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target quillrake quillrake_fuzzers
	bash scripts/fuzz-smoke.sh $(FUZZ_SECONDS) build/fuzz
