# Shared by ./run and ./test: installs what is missing and builds a Release build into build/.
# shellcheck shell=bash

# Both install with --no-install-recommends, so every package whose files the build or the tests
# use is named here, also one that another package of the list only recommends. The test
# BuildUsesOnlyListedPackages (scripts/check-packages) fails, naming the package, when the build
# used a package that neither this list nor a hard dependency of it brings to a fresh machine.

# The build: compiler and tools; Qt Core, Gui, Widgets, Charts, Svg, Network and Test; GoogleTest,
# GoogleMock and Google Benchmark.
CORVANE_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev      # Core, Gui, Widgets, Network, Test
    libqt6opengl6-dev # the Charts module's CMake files need Qt6OpenGL; qt6-base-dev only recommends it
    qt6-charts-dev qt6-svg-dev libxkbcommon-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libsndfile1-dev   # reads recorded passes (WAV, FLAC, OGG Vorbis)
    libasan8 libubsan1 # g++ 12's AddressSanitizer and UndefinedBehaviorSanitizer runtimes (./test)
    libtsan2           # g++ 12's ThreadSanitizer runtime (./test)
)

# The tests and the window at run time, beyond the libraries above.
CORVANE_TEST_PACKAGES=(
    qt6-qpa-plugins    # the platform plugins (xcb, offscreen); libqt6gui6 only recommends them
    libqt6sql6-sqlite  # the SQLite driver of Qt SQL (QSQLITE), which the station archive opens
    fonts-dejavu-core  # the window's fonts
    direwolf           # a software TNC for the live-reception test
    openssl            # a self-signed certificate for the test of TLS verification in sharing
    desktop-file-utils # desktop-file-validate checks the launcher
    dpkg-dev file      # dpkg-shlibdeps and file, which cpack runs for the package test
    clang-format clang-tidy
)

CORVANE_PACKAGES=("${CORVANE_BUILD_PACKAGES[@]}" "${CORVANE_TEST_PACKAGES[@]}")

corvane_install_missing() {
    local missing=()
    for pkg in "${CORVANE_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# A build of CMakePresets.json: release (build/, the default), asan (build-asan/) or tsan
# (build-tsan/, the test binaries alone).
corvane_build() {
    local preset=${1:-release}
    cmake --preset "$preset"
    cmake --build --preset "$preset" --parallel "$(nproc)"
}
