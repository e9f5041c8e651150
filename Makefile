# One-command set-up on Debian 12: installs what is missing, configures, builds.
#   make run    build and start Tarvik
#   make test   build and run every test (ctest, lintian on the package, the window on a headless
#               Wayland compositor) plus a short fuzz smoke run

BUILD    ?= build
JOBS     ?= $(shell nproc)
PACKAGES := cmake make g++ pkg-config qt6-base-dev libgl-dev libgtest-dev libgmock-dev \
            libbenchmark-dev clang libclang-rt-14-dev fonts-dejavu-core \
            appstream desktop-file-utils dpkg-dev file lintian man-db weston qt6-wayland \
            xvfb x11-utils xdotool qt6-translations-l10n acl attr
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test test-asan fuzz-smoke bench package clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y $$missing; \
	fi

configure: deps
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tarvik

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz-smoke

# libFuzzer needs clang; the fuzz targets live in a build tree of their own.
fuzz-smoke: deps
	@[ -f $(BUILD)/fuzz/CMakeCache.txt ] || cmake -S fuzz -B $(BUILD)/fuzz \
	    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	cmake --build $(BUILD)/fuzz --target fuzz-smoke

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
ASAN_BUILD ?= build-asan
test-asan: deps
	@[ -f $(ASAN_BUILD)/CMakeCache.txt ] || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	    -DTARVIK_BUILD_BENCH=OFF \
	    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	    LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --output-on-failure -j $(JOBS)

# A Debian package of the installed tree: build/tarvik_<version>_<arch>.deb
package: build
	cd $(BUILD) && cpack

bench: build
	./$(BUILD)/bench/tarvik_bench

clean:
	rm -rf $(BUILD)
