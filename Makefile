# The two commands of the README: `make run` and `make test`.
.PHONY: run test deps format-check build-release build-dev clean

JOBS ?= $(shell nproc)
WERROR ?= ON

deps:
	bash scripts/install-deps.sh

format-check: deps
	bash scripts/check-format.sh

build-release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

build-dev: deps
	cmake --preset dev -DQUILLRAKE_WARNINGS_AS_ERRORS=$(WERROR)
	cmake --build --preset dev -j $(JOBS)

run: build-release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ] && command -v xvfb-run >/dev/null; then \
	  xvfb-run -a ./build/release/src/quillrake; \
	else \
	  ./build/release/src/quillrake; \
	fi

test: format-check build-dev
	cd build/dev && TZ=Pacific/Auckland LC_ALL=de_DE.UTF-8 ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf build
