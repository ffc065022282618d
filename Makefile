# Entry point. Each target installs what is missing first.
#   make build            configure and build into build/ (SANITIZE=1: build-asan/)
#   make test             build, then the C++ tests (ctest) and the Python tests (pytest);
#                         with SANITIZE=1 also every fuzz target for FUZZ_SECONDS
#   make fuzz             build the libFuzzer targets (clang-14, build-fuzz/) and run each
#   make bench            benchmarks against their peers (not part of test)
#   make run REPO=<path> FORMAT=<format>   pack a repository and print it
PYTHON   ?= /usr/bin/python3
JOBS     ?= $(shell nproc)
SANITIZE ?=
ifeq ($(SANITIZE),1)
BUILD_DIR ?= build-asan
CMAKE_FLAGS += -DTARVELLINE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_RUNTIME := LD_PRELOAD="$$(gcc -print-file-name=libasan.so) $$(gcc -print-file-name=libubsan.so)" \
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
BUILD_DIR ?= build
endif
PYTEST_ARGS ?=
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 30

REPO     ?= $(CURDIR)
FORMAT   ?= xml

.PHONY: all deps build test test-cpp test-python fuzz bench run clean
all: build

deps:
	@bash scripts/install_system_deps.sh
	@bash scripts/fetch_deps.sh

$(BUILD_DIR)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DTARVELLINE_PYTHON=$(PYTHON) $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	$(MAKE) --no-print-directory test-cpp test-python
ifeq ($(SANITIZE),1)
	$(MAKE) --no-print-directory fuzz
endif

test-cpp:
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-python:
	$(ASAN_RUNTIME) PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python PYTHONDONTWRITEBYTECODE=1 \
	  TARVELLINE_BUILD_DIR=$(CURDIR)/$(BUILD_DIR) \
	  $(PYTHON) -m pytest -q -p no:cacheprovider tests/python $(PYTEST_ARGS)

# libFuzzer comes with clang: the fuzz targets get a build of their own, the
# engine instrumented with ASan and UBSan, and run from their seeds.
$(FUZZ_DIR)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELLINE_FUZZ=ON -DTARVELLINE_TESTS=OFF

fuzz: deps $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash tests/fuzz/run_fuzzers.sh $(FUZZ_DIR)/fuzz $(FUZZ_SECONDS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DTARVELLINE_PYTHON=$(PYTHON) -DTARVELLINE_BENCH=ON -DTARVELLINE_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in bench/*.sh; do [ -f "$$b" ] && BUILD_DIR=$(CURDIR)/build-bench bash "$$b"; done; true

# Packs REPO (default: this repository) in FORMAT (default: xml) and prints it.
run:
	@$(MAKE) --no-print-directory -s build 1>&2
	@PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python $(PYTHON) -c \
	  'import sys, tarvelline; sys.stdout.write(tarvelline.pack(sys.argv[1], format=sys.argv[2]))' \
	  "$(REPO)" "$(FORMAT)"

clean:
	rm -rf build build-asan build-bench build-fuzz
