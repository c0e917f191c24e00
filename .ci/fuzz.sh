#!/usr/bin/env bash
# Builds the fuzzers with clang, AddressSanitizer and UndefinedBehaviorSanitizer, then runs each
# for about a minute over a copy of its seed corpus. Any crash, sanitizer report, framework
# assertion, leak or timeout fails the script; the input that caused it is kept in the build
# directory.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SORVANDEL_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${SORVANDEL_FUZZ_SECONDS:-60}"
jobs="${SORVANDEL_BUILD_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"

# The committed corpora hold the seeds exactly as make_corpus.py writes them.
python3 "$root/fuzz/make_corpus.py" --check

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DSORVANDEL_SANITIZE=address,undefined -DSORVANDEL_BUILD_FUZZERS=ON \
    -DSORVANDEL_BUILD_TESTS=OFF -DSORVANDEL_BUILD_BENCHMARKS=OFF
cmake --build "$build" --target sorvandel_state_fuzzer sorvandel_component_fuzzer --parallel "$jobs"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz-findings"

# The seeds' deep nests must reach the fuzzers whole. New inputs go to the first corpus's copy.
fuzz() {
    local name="$1" dictionary="$2" corpus corpora=()
    shift 2
    for corpus in "$@"; do
        mkdir -p "$work/$name/$corpus"
        cp "$root/fuzz/$corpus"/* "$work/$name/$corpus/"
        corpora+=("$work/$name/$corpus")
    done
    "$build/fuzz/sorvandel_${name}_fuzzer" "${corpora[@]}" -dict="$root/fuzz/$dictionary" \
        -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=4096 \
        -artifact_prefix="$build/fuzz-findings/${name}-" -print_final_stats=1
    echo "The ${name} fuzzer: no findings in ${seconds} s"
}

fuzz state state.dict corpus
# A chunk alone is a component state too, as versions of the framework without the trailer wrote.
fuzz component component.dict component-corpus corpus
