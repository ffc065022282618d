# Entry point. Each target installs what is missing first.
#   make build            configure and build into build/ (SANITIZE=1: build-asan/)
#   make test             build, then the C++ tests (ctest) and the Python tests (pytest);
#                         with SANITIZE=1 also every fuzz target for FUZZ_SECONDS
#   make fuzz             build the libFuzzer targets (clang-14, build-fuzz/) and run each
#   make bench            benchmarks against their peers (not part of test)
#   make run REPO=<path> FORMAT=<format>   pack a repository and print it
#   WERROR=1              (with build/test) warnings in the project's own code fail the build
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
# WERROR=1 makes any warning in the project's own code fail the build (CI does).
ifeq ($(WERROR),1)
CMAKE_FLAGS += -DTARVELLINE_WERROR=ON
endif
PYTEST_ARGS ?=
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 30

REPO     ?= $(CURDIR)
FORMAT   ?= xml

.PHONY: FORCE all deps build test test-cpp test-python fuzz bench run clean
all: build

# Installing and fetching run again only when their scripts or the lock change
# (`make deps` forces them), so an up-to-date tree starts work at once.
DEPS_STAMP := .deps/.installed
# The names of the patches are an input too, so that removing one unpacks its
# package again: the file changes (and so its time) only when the list does.
PATCH_LIST := .deps/.patches
PATCHES := $(sort $(wildcard scripts/patches/*/*.patch))
DEPS_INPUTS := scripts/install_system_deps.sh scripts/fetch_deps.sh scripts/deps.lock $(PATCHES) $(PATCH_LIST)
deps:
	@bash scripts/install_system_deps.sh
	@bash scripts/fetch_deps.sh
	@touch $(DEPS_STAMP)

$(DEPS_STAMP): $(DEPS_INPUTS)
	@$(MAKE) --no-print-directory deps

$(PATCH_LIST): FORCE
	@mkdir -p $(dir $@)
	@if [ "$$(cat $@ 2>/dev/null)" != "$(PATCHES)" ]; then echo "$(PATCHES)" > $@; fi

FORCE:

$(BUILD_DIR)/build.ninja: CMakeLists.txt | $(DEPS_STAMP)
	cmake -S . -B $(BUILD_DIR) -G Ninja -DTARVELLINE_PYTHON=$(PYTHON) $(CMAKE_FLAGS)

build: $(DEPS_STAMP) $(BUILD_DIR)/build.ninja
ifeq ($(WERROR),1)
	@cmake -S . -B $(BUILD_DIR) -DTARVELLINE_WERROR=ON >/dev/null
endif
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
$(FUZZ_DIR)/build.ninja: CMakeLists.txt | $(DEPS_STAMP)
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELLINE_FUZZ=ON -DTARVELLINE_TESTS=OFF

fuzz: $(DEPS_STAMP) $(FUZZ_DIR)/build.ninja
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	bash tests/fuzz/run_fuzzers.sh $(FUZZ_DIR)/fuzz $(FUZZ_SECONDS)

bench: $(DEPS_STAMP)
	cmake -S . -B build-bench -G Ninja -DTARVELLINE_PYTHON=$(PYTHON) -DTARVELLINE_BENCH=ON -DTARVELLINE_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in bench/*.sh; do [ -f "$$b" ] && BUILD_DIR=$(CURDIR)/build-bench bash "$$b"; done; true

# Packs REPO (default: this repository) in FORMAT (default: xml) and prints it;
# a bad REPO or FORMAT prints the library's message instead of a traceback.
run:
	@$(MAKE) --no-print-directory -s build 1>&2
	@PYTHONPATH=$(CURDIR)/$(BUILD_DIR)/python $(PYTHON) scripts/run_pack.py "$(REPO)" "$(FORMAT)"

clean:
	rm -rf build build-asan build-bench build-fuzz
