# Builds the configured trees of scripts/test.sh side by side, sharing one pool of jobs: run as
# `make -j"$(nproc)" -f scripts/build_trees.mk TSAN_TARGETS="..." FUZZ_TARGETS="..."`, so that the
# compilers of all the trees together are never more than the cores (and their memory stays
# bounded). Each tree's output goes to its make.log; a failure shows its end.
TREES := build build-asan build-tsan build-fuzz
TSAN_TARGETS ?= all
FUZZ_TARGETS ?= all

.PHONY: all $(TREES)
all: $(TREES)

build: ; +@$(MAKE) -C build all >build/make.log 2>&1 || { tail -n 60 build/make.log; exit 1; }
build-asan: ; +@$(MAKE) -C build-asan all >build-asan/make.log 2>&1 || { tail -n 60 build-asan/make.log; exit 1; }
build-tsan: ; +@$(MAKE) -C build-tsan $(TSAN_TARGETS) >build-tsan/make.log 2>&1 || { tail -n 60 build-tsan/make.log; exit 1; }
build-fuzz: ; +@$(MAKE) -C build-fuzz $(FUZZ_TARGETS) >build-fuzz/make.log 2>&1 || { tail -n 60 build-fuzz/make.log; exit 1; }
