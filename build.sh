#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Dorvane's entry points on Debian 12:
#   ./build.sh run      install what building and running need, build, start the program
#   ./build.sh test     install everything, build with sanitizers, check the package, run every test
#   ./build.sh package  build the Debian package build-package/dorvane_<version>_<arch>.deb
#   ./build.sh screenshots  build, then take the metainfo's screenshots under Xvfb
set -euo pipefail
cd "$(dirname "$0")"

# What building and running need.
RUN_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-qpa-plugins libqt6test6 libgl-dev
              libicu-dev qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools qt6-translations-l10n)
# What building the Debian package needs besides (dpkg-shlibdeps finds its dependencies).
PACKAGE_PACKAGES=(dpkg-dev file)
# What the tests and the checks need besides.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev fusefat dosfstools e2fsprogs
               desktop-file-utils appstream man-db lintian
               exfat-fuse exfatprogs ntfs-3g xfsprogs
               clang-14 libfuzzer-14-dev)
# What taking the screenshots needs besides (packaging/screenshots.sh).
SCREENSHOT_PACKAGES=(xvfb openbox xdotool x11-utils imagemagick fonts-dejavu-core)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# The machine is shared: at most six jobs at a time.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6

# A Release build without tests into build-package/, packed by CPack; sets deb to its path.
# It is built with the hardening flags Debian builds its own packages with (fortified
# functions, read-only relocations bound at start), Release's optimisation kept.
build_package() {
    local flags=(env DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2"
                 dpkg-buildflags --get)
    cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_CXX_FLAGS="$("${flags[@]}" CPPFLAGS) $("${flags[@]}" CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$("${flags[@]}" LDFLAGS)" \
        -DDORVANE_TESTS=OFF -DDORVANE_BENCH=OFF >/dev/null
    cmake --build build-package -j "$jobs"
    rm -f build-package/*.deb
    (cd build-package && cpack -G DEB >/dev/null)
    deb=$(ls build-package/*.deb)
}

# Each libFuzzer harness of tests/fuzz runs DORVANE_FUZZ_SECONDS (30) under ASan and UBSan,
# all at once, built with the core by clang in build-fuzz/. An input that breaks one is kept
# in build-fuzz/artifacts/<harness>/, named in the output, and fails the command. The seed is
# fixed (DORVANE_FUZZ_SEED, 1) so that a run that fails can be run again the same way.
run_fuzzers() {
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DDORVANE_FUZZ=ON -DDORVANE_WERROR=ON -DDORVANE_TESTS=OFF -DDORVANE_BENCH=OFF >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzzers
    local names=() pids=() failed=0 seeds name
    rm -rf build-fuzz/artifacts
    for seeds in tests/fuzz/corpus/*/; do
        name=$(basename "$seeds")
        mkdir -p "build-fuzz/corpus/$name" "build-fuzz/artifacts/$name"
        build-fuzz/tests/fuzz/"$name" -max_total_time="${DORVANE_FUZZ_SECONDS:-30}" -timeout=10 \
            -seed="${DORVANE_FUZZ_SEED:-1}" \
            -artifact_prefix="build-fuzz/artifacts/$name/" "build-fuzz/corpus/$name" "$seeds" \
            >"build-fuzz/$name.log" 2>&1 &
        names+=("$name") pids+=($!)
    done
    for i in "${!pids[@]}"; do
        if wait "${pids[$i]}"; then
            echo "fuzz: ${names[$i]}: $(grep -o 'Done [0-9]* runs' "build-fuzz/${names[$i]}.log")"
        else
            failed=1
            tail -n 30 "build-fuzz/${names[$i]}.log"
            echo "fuzz: ${names[$i]} FAILED; the input is kept in build-fuzz/artifacts/${names[$i]}/:"
            ls -1 "build-fuzz/artifacts/${names[$i]}/"
        fi
    done
    return "$failed"
}

case "${1:-}" in
run)
    install_missing "${RUN_PACKAGES[@]}"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDORVANE_TESTS=OFF -DDORVANE_BENCH=OFF >/dev/null
    cmake --build build -j "$jobs"
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "No display here (DISPLAY is not set): built build/src/dorvane, but cannot show its window."
        exit 0
    fi
    exec build/src/dorvane
    ;;
test)
    install_missing "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build_package
    packaging/check-package.sh "$deb"
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DDORVANE_SANITIZE=ON -DDORVANE_WERROR=ON >/dev/null
    cmake --build build-test -j "$jobs"
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    run_fuzzers
    ctest --test-dir build-test --output-on-failure -j "$jobs"
    ;;
package)
    install_missing "${RUN_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    build_package
    echo "Built $deb; install it with: sudo apt-get install ./$deb"
    ;;
screenshots)
    install_missing "${RUN_PACKAGES[@]}" "${SCREENSHOT_PACKAGES[@]}"
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DDORVANE_TESTS=OFF -DDORVANE_BENCH=OFF >/dev/null
    cmake --build build -j "$jobs"
    packaging/screenshots.sh build/src/dorvane packaging/screenshots
    ;;
*)
    echo "usage: $0 run|test|package|screenshots" >&2
    exit 2
    ;;
esac
