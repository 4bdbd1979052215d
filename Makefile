# The two set-up commands of the suite, and the optional fuzz and benchmark
# builds. Every target first installs what is missing.

JOBS ?= $(shell nproc)

.PHONY: run test fuzz bench deps clean

deps:
	./scripts/install-deps

# Optimised build into build/ without the tests; build/bin is the program
# directory and holds only the suite's programs and their data files.
run: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVB_TESTS=OFF
	cmake --build build -j $(JOBS)
	./scripts/run-suite build/bin

# Sanitised build (AddressSanitizer, UndefinedBehaviorSanitizer) and every test.
test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKVB_SANITIZE=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure --timeout 1500 -j $(JOBS)

# libFuzzer targets, built with clang into build-fuzz/bin.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKVB_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	@echo "fuzz targets are in build-fuzz/bin (fuzz_*); corpora in fuzz/corpus/"

# Google Benchmark programs, built optimised into build-bench/bin.
bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVB_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	@echo "benchmarks are in build-bench/bin (bench_*)"

clean:
	rm -rf build build-test build-fuzz build-bench
