# One-command set-up on Debian 12: installs what is missing, configures, builds.
#   make run    installs what building and running need, builds the program only and starts it
#   make test   installs the test tools too, builds everything and runs every test (ctest, lintian
#               on the package, the window on a headless Wayland compositor) plus a short fuzz run

BUILD    ?= build
JOBS     ?= $(shell nproc)
# What building, running and packaging the program need; the test tools come on top for `make test`.
RUN_PACKAGES  := cmake make g++ pkg-config qt6-base-dev libgl-dev fonts-dejavu-core \
                 qt6-translations-l10n qt6-wayland dpkg-dev file
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev \
                 appstream desktop-file-utils lintian man-db weston \
                 xvfb x11-utils xdotool openbox acl attr at-spi2-core python3-pyatspi dbus-daemon \
                 syncthing
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# A compiler cache, when the machine has one, makes a rebuild after a checkout mostly hits.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The tests and benchmarks are switched on by `make test` and `make bench`; a tree configured by
# `make run` alone builds the program, its manual pages and its package.
WITH_TESTS := -DTARVIK_BUILD_TESTS=ON -DTARVIK_BUILD_BENCH=ON

.PHONY: all deps deps-run configure configure-tests build build-tests run test test-asan \
        fuzz-smoke bench package clean

all: build

deps-run:
	@$(MAKE) --no-print-directory install-missing PACKAGES="$(RUN_PACKAGES)"

deps:
	@$(MAKE) --no-print-directory install-missing PACKAGES="$(RUN_PACKAGES) $(TEST_PACKAGES)"

.PHONY: install-missing
install-missing:
	@missing=""; for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

configure: deps-run
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DTARVIK_BUILD_TESTS=OFF -DTARVIK_BUILD_BENCH=OFF $(LAUNCHER)

# Also turns the tests on in a tree that `make run` configured without them.
configure-tests: deps
	@if [ -f $(BUILD)/CMakeCache.txt ] && grep -q '^TARVIK_BUILD_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt \
	    && grep -q '^TARVIK_BUILD_BENCH:BOOL=ON' $(BUILD)/CMakeCache.txt; then :; else \
	    cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WITH_TESTS) $(LAUNCHER); fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

build-tests: configure-tests
	cmake --build $(BUILD) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target tarvik
	./$(BUILD)/tarvik

test: build-tests
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz-smoke

# libFuzzer needs clang; the fuzz targets live in a build tree of their own.
fuzz-smoke: deps
	@[ -f $(BUILD)/fuzz/CMakeCache.txt ] || cmake -S fuzz -B $(BUILD)/fuzz \
	    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	cmake --build $(BUILD)/fuzz --target fuzz-smoke

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
test-asan: deps
	@[ -f $(ASAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	    -DTARVIK_BUILD_BENCH=OFF -DTARVIK_SANITIZE=ON $(LAUNCHER)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS)

# A Debian package of the installed tree: build/tarvik_<version>_<arch>.deb
package: build
	cd $(BUILD) && cpack

bench: build-tests
	./$(BUILD)/bench/tarvik_bench

clean:
	rm -rf $(BUILD)
